#include "host/Ugnproce.h"

namespace host {

fw::NativeHandle gHandleTareas = 0;
String gStProtocolo, gStAliasCnx, gStParSrv, gStParUsu, gStParPas, gStParEmp, gStParHpv;
String gStVersionCliente, gStFechaCliente;
String gStServerGUID, gStServerName, gStServerGUIDNet, gStServerNameNet, gStPublicKeyToken;
std::unique_ptr<fw::StringList> gSlParams = std::make_unique<fw::StringList>();
String gStNombProg;

namespace {
constexpr int kWidth = 776, kHeight = 556;
constexpr int kTitle = 48, kButtons = 100, kProgress = 20, kStatus = 20;

using fw::Place;
}  // namespace

TFrmFormaProcesos::TFrmFormaProcesos(fw::Component* owner) : Form(owner) {
  SetClientSize(kWidth, kHeight);
  const fw::Anchors across{true, true, true, false};
  const fw::Anchors bottom{true, false, true, true};

  NotasBrelca = fw::Make<Notes>(this, u"NotasBrelca");
  // The title band: white, the logo at the left, the title in large bold.
  PnlTitulo = Place<fw::Panel>(this, u"PnlTitulo", this, 0, 0, kWidth, kTitle, across);
  PnlTitulo->SetBackground(fw::kWhite);
  ImgLogo = Place<fw::Image>(this, u"ImgLogo", PnlTitulo, 12, 6, 36, 36);
  ImgLogo->Picture = u"logo";
  LblTitulo = Place<fw::Label>(this, u"LblTitulo", PnlTitulo, 60, 13, kWidth - 76, 22, across);
  LblTitulo->SetFont(13, true);
  // The working area scrolls in a host smaller than designed; its content
  // never gets smaller than that, so no field is squeezed or cut.
  constexpr int kArea = kHeight - kTitle - kButtons - kProgress - kStatus;
  ScBFrm = Place<fw::ScrollBox>(this, u"ScBFrm", this, 0, kTitle, kWidth, kArea, {true, true, true, true});
  ScBFrm->SetMinContentSize(kWidth, kArea);
  PnlOkCancel = Place<fw::Panel>(this, u"PnlOkCancel", this, 0, kHeight - kButtons - kProgress - kStatus, kWidth,
                                 kButtons, bottom);
  BitBtnAcepta = Place<fw::PushButton>(this, u"BitBtnAcepta", PnlOkCancel, 8, 9, 100, 28);
  BitBtnAcepta->SetCaption(u"&Aceptar");
  BitBtnAcepta->SetDefault(true);
  BitBtnAyuda = Place<fw::PushButton>(this, u"BitBtnAyuda", PnlOkCancel, 116, 9, 100, 28);
  BitBtnAyuda->SetCaption(u"Ay&uda");
  BitBtnCancela = Place<fw::PushButton>(this, u"BitBtnCancela", PnlOkCancel, 224, 9, 100, 28);
  BitBtnCancela->SetCaption(u"&Cancelar");
  BitBtnCancela->SetCancel(true);
  // Cancel closes the process form; Help says where help is to be had.
  BitBtnCancela->OnClick = [this](fw::Object*) { Close(); };
  BitBtnAyuda->OnClick = [this](fw::Object*) {
    const String& title = NotasBrelca->TituloForma;
    fw::ShowSimpleMessage((title.empty() ? String(u"Proceso") : title) +
                          u"\r\n\r\nElija el servicio y la operación, llene los datos y pulse Aceptar.");
  };
  PnlProgreso =
      Place<fw::Panel>(this, u"PnlProgreso", this, 0, kHeight - kProgress - kStatus, kWidth, kProgress, bottom);
  PnlEstado = Place<fw::Panel>(this, u"PnlEstado", this, 0, kHeight - kStatus, kWidth, kStatus, bottom);
  MnuPrincipal = fw::Make<fw::MainMenu>(this, u"MnuPrincipal");
  SetMenu(MnuPrincipal);

  DCOMCnction = fw::Make<ServerConnection>(this, u"DCOMCnction");
  QSDBQbe1 = fw::Make<TQSDBQbe>(this, u"QSDBQbe1");
  Exportar = fw::Make<fw::SaveDialog>(this, u"Exportar");
  Exportar->Title = u"Guardar log";
  Exportar->Filter = u"Archivos de texto (*.txt)|*.txt|Todos los archivos (*.*)|*.*";
  Exportar->DefaultExtension = u"txt";
  Exportar->OverwritePrompt = true;

  OnCreate = [this](fw::Object* sender) { FormCreate(sender); };
}

TFrmFormaProcesos::~TFrmFormaProcesos() { DestroyComponents(); }

void TFrmFormaProcesos::FormCreate(fw::Object*) {
  LblTitulo->SetCaption(NotasBrelca->TituloForma);
  // The status band names who works in which company; never the password.
  String status;
  if (!gStParUsu.empty()) status += u"Usuario: " + gStParUsu;
  if (!gStParEmp.empty()) status += (status.empty() ? u"" : u"    ") + String(u"Empresa: ") + gStParEmp;
  PnlEstado->SetCaption(status);
}

void TFrmFormaProcesos::CambiarTamano(int width, int height) { SetClientSize(width, height); }

void TFrmFormaProcesos::CambiarAltura(int height) { SetClientSize(ClientWidth(), height); }

}  // namespace host
