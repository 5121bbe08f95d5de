#include "host/Ugnproce.h"

namespace host {

fw::THandle gHandleTareas = 0;
String gStProtocolo, gStAliasCnx, gStParSrv, gStParUsu, gStParPas, gStParEmp, gStParHpv;
String gStVersionCliente, gStFechaCliente;
String gStServerGUID, gStServerName, gStServerGUIDNet, gStServerNameNet, gStPublicKeyToken;
std::unique_ptr<fw::TStringList> gSlParams = std::make_unique<fw::TStringList>();
String gStNombProg;

namespace {
constexpr int kWidth = 776, kHeight = 556;
constexpr int kTitle = 48, kButtons = 100, kProgress = 20, kStatus = 20;

template <class T>
T* Place(fw::TComponent* owner, const char16_t* name, fw::TWinControl* parent, int l, int t, int w, int h,
         fw::TAnchors anchors = {}) {
  T* c = fw::Make<T>(owner, name);
  c->SetParent(parent);
  c->SetBounds(l, t, w, h);
  c->SetAnchors(anchors);
  return c;
}
}  // namespace

TFrmFormaProcesos::TFrmFormaProcesos(fw::TComponent* owner) : TCustomForm(owner) {
  SetClientSize(kWidth, kHeight);
  const fw::TAnchors across{true, true, true, false};
  const fw::TAnchors bottom{true, false, true, true};

  NotasBrelca = fw::Make<TNotasBrelca>(this, u"NotasBrelca");
  // The title band: white, the logo at the left, the title in large bold.
  PnlTitulo = Place<fw::TPanel>(this, u"PnlTitulo", this, 0, 0, kWidth, kTitle, across);
  PnlTitulo->SetColor(fw::clWhite);
  ImgLogo = Place<fw::TImage>(this, u"ImgLogo", PnlTitulo, 12, 6, 36, 36);
  ImgLogo->Picture = u"logo";
  LblTitulo = Place<fw::TLabel>(this, u"LblTitulo", PnlTitulo, 60, 13, kWidth - 76, 22, across);
  LblTitulo->SetFont(13, true);
  // The working area scrolls in a host smaller than designed; its content
  // never gets smaller than that, so no field is squeezed or cut.
  constexpr int kArea = kHeight - kTitle - kButtons - kProgress - kStatus;
  ScBFrm = Place<fw::TScrollBox>(this, u"ScBFrm", this, 0, kTitle, kWidth, kArea, {true, true, true, true});
  ScBFrm->SetMinContentSize(kWidth, kArea);
  PnlOkCancel = Place<fw::TPanel>(this, u"PnlOkCancel", this, 0, kHeight - kButtons - kProgress - kStatus, kWidth,
                                  kButtons, bottom);
  BitBtnAcepta = Place<fw::TButton>(this, u"BitBtnAcepta", PnlOkCancel, 8, 9, 100, 28);
  BitBtnAcepta->SetCaption(u"&Aceptar");
  BitBtnAcepta->SetDefault(true);
  BitBtnAyuda = Place<fw::TButton>(this, u"BitBtnAyuda", PnlOkCancel, 116, 9, 100, 28);
  BitBtnAyuda->SetCaption(u"Ay&uda");
  BitBtnCancela = Place<fw::TButton>(this, u"BitBtnCancela", PnlOkCancel, 224, 9, 100, 28);
  BitBtnCancela->SetCaption(u"&Cancelar");
  BitBtnCancela->SetCancel(true);
  // Cancel closes the process form; Help says where help is to be had.
  BitBtnCancela->OnClick = [this](fw::TObject*) { Close(); };
  BitBtnAyuda->OnClick = [this](fw::TObject*) {
    const String& title = NotasBrelca->TituloForma;
    fw::ShowMessage((title.empty() ? String(u"Proceso") : title) +
                    u"\r\n\r\nElija el servicio y la operación, llene los datos y pulse Aceptar.");
  };
  PnlProgreso = Place<fw::TPanel>(this, u"PnlProgreso", this, 0, kHeight - kProgress - kStatus, kWidth, kProgress,
                                  bottom);
  PnlEstado = Place<fw::TPanel>(this, u"PnlEstado", this, 0, kHeight - kStatus, kWidth, kStatus, bottom);
  MnuPrincipal = fw::Make<fw::TMainMenu>(this, u"MnuPrincipal");
  SetMenu(MnuPrincipal);

  DCOMCnction = fw::Make<TDCOMConnection>(this, u"DCOMCnction");
  QSDBQbe1 = fw::Make<TQSDBQbe>(this, u"QSDBQbe1");
  Exportar = fw::Make<fw::TSaveDialog>(this, u"Exportar");
  Exportar->title = u"Guardar log";
  Exportar->filter = u"Archivos de texto (*.txt)|*.txt|Todos los archivos (*.*)|*.*";
  Exportar->defaultExt = u"txt";
  Exportar->overwritePrompt = true;

  OnCreate = [this](fw::TObject* sender) { FormCreate(sender); };
}

TFrmFormaProcesos::~TFrmFormaProcesos() { DestroyComponents(); }

void TFrmFormaProcesos::FormCreate(fw::TObject*) {
  LblTitulo->SetCaption(NotasBrelca->TituloForma);
  // The status band names who works in which company; never the password.
  String status;
  if (!gStParUsu.empty()) status += u"Usuario: " + gStParUsu;
  if (!gStParEmp.empty()) status += (status.empty() ? u"" : u"    ") + String(u"Empresa: ") + gStParEmp;
  PnlEstado->SetCaption(status);
}

void TFrmFormaProcesos::CambiarTamano(int ancho, int alto) { SetClientSize(ancho, alto); }

void TFrmFormaProcesos::CambiarAltura(int alto) { SetClientSize(ClientWidth(), alto); }

}  // namespace host
