#include "testkit/headless_face.h"

#include <chrono>
#include <filesystem>

#include "entry/startup/UCrearProceso.h"
#include "host/OBrelcaOPR.h"

namespace testkit {

using demohost::Text;

void RecordingUi::ShowSimpleMessage(const fw::String& text, fw::MessageKind kind) {
  HeadlessUi::ShowSimpleMessage(text, kind);
  boxes.push_back({kind == fw::MessageKind::Failure ? BoxKind::Failure : BoxKind::Information, text, 1});
}

void RecordingUi::ShowError(const fw::String& message) {
  HeadlessUi::ShowError(message);
  boxes.push_back({BoxKind::Error, message, 1});
}

Box HeadlessDriver::BoxesSince(std::size_t from) const {
  Box box;
  if (ui_.boxes.size() <= from) return box;
  box = ui_.boxes[from];
  box.count = static_cast<int>(ui_.boxes.size() - from);
  return box;
}

// A combo box takes the text as its edit leaves it; an edit as given.
bool HeadlessDriver::Into(const char16_t* box, const Text& text, void (*edit)(fw::EditBox&, const Text&)) {
  if (auto* e = Reachable<fw::EditBox>(box)) {
    edit(*e, text);
    return true;
  }
  if (auto* c = Reachable<fw::ComboBox>(box)) {
    c->UserSetText(text);
    return true;
  }
  return false;
}

bool HeadlessDriver::Type(const char16_t* box, const Text& text) {
  return Into(box, text, [](fw::EditBox& e, const Text& t) {
    while (!e.Text().empty()) {
      const auto length = e.Text().size();
      e.TypeChar(8);
      if (e.Text().size() == length) break;  // a filter that drops backspace
    }
    e.TypeText(t);
  });
}

bool HeadlessDriver::Keys(const char16_t* box, const Text& keys) {
  auto* e = Reachable<fw::EditBox>(box);
  if (!e) return false;
  e->TypeText(keys);
  return true;
}

bool HeadlessDriver::Paste(const char16_t* box, const Text& text) {
  return Into(box, text, [](fw::EditBox& e, const Text& t) { e.UserSetText(t); });
}

bool HeadlessDriver::Choose(const char16_t* group, int item) {
  auto* g = Reachable<fw::RadioGroup>(group);
  if (!g) return false;
  g->UserClick(item);
  return g->ChosenItem() == item;
}

bool HeadlessDriver::Select(const char16_t* combo, int item) {
  auto* c = Reachable<fw::ComboBox>(combo);
  if (!c || item < 0 || item >= static_cast<int>(c->Items().size())) return false;
  c->UserSelect(item);
  return true;
}

bool HeadlessDriver::Focus(const char16_t* control) {
  auto* c = Reachable<fw::WindowedControl>(control);
  if (!c) return false;
  c->SetFocus();
  return Focused() == control;
}

Box HeadlessDriver::Press(const char16_t* button) {
  auto* b = Reachable<fw::PushButton>(button);
  if (!b) return Box{};
  const std::size_t from = ui_.boxes.size();
  b->Click();
  return BoxesSince(from);
}

std::optional<Day> HeadlessDriver::PickDate(const char16_t* picker, const std::optional<Day>& day) {
  auto* p = Reachable<host::TQsFecha>(picker);
  if (!p) return std::nullopt;
  const std::size_t opened = ui_.pickStarts.size();
  ui_.pickAnswers.clear();
  ui_.pickAnswers.push_back(day ? std::optional(fw::MakeDate(day->year, day->month, day->day)) : std::nullopt);
  p->Click();
  ui_.pickAnswers.clear();
  if (ui_.pickStarts.size() == opened) return std::nullopt;
  // No day to start from: the calendar shows today.
  const auto start = fw::SplitDateTime(ui_.pickStarts.back().value_or(fw::Now()));
  return Day{start.year, start.month, start.day};
}

demohost::Saved HeadlessDriver::SaveLog(const std::optional<Text>& file) {
  auto* b = Reachable<fw::PushButton>(u"BitBtnSave");
  if (!b) return {};
  const int dialogs = ui_.saveDialogsShown;
  const std::size_t from = ui_.boxes.size();
  ui_.saveAnswers.clear();
  ui_.saveAnswers.push_back(file);
  b->Click();
  ui_.saveAnswers.clear();
  return {ui_.saveDialogsShown > dialogs, BoxesSince(from)};
}

std::vector<Text> HeadlessDriver::Log() const {
  auto* m = Find<fw::Memo>(u"MemInfo");
  return m ? m->Lines().Items() : std::vector<Text>{};
}

Text HeadlessDriver::TextOf(const char16_t* control) const {
  auto* c = Find<fw::Control>(control);
  return c ? c->Text() : Text();
}

bool HeadlessDriver::Enabled(const char16_t* control) const {
  auto* c = Find<fw::Control>(control);
  return c && c->Enabled();
}

// The form itself shows where the host puts it; headless it never does.
bool HeadlessDriver::Shown(const char16_t* control) const {
  auto* c = Find<fw::Control>(control);
  if (!c) return false;
  for (const fw::Control* p = c; p && !dynamic_cast<const fw::Form*>(p); p = p->Parent()) {
    if (!p->Visible()) return false;
    if (auto* sheet = dynamic_cast<const fw::TabSheet*>(p))
      if (!sheet->Holder() || sheet->Holder()->ActivePage() != sheet) return false;
  }
  return true;
}

std::uint32_t HeadlessDriver::Background(const char16_t* control) const {
  auto* c = Find<fw::Control>(control);
  return c ? c->Background() : 0xFFFFFFFFu;
}

std::vector<Text> HeadlessDriver::Items(const char16_t* control) const {
  if (auto* g = Find<fw::RadioGroup>(control)) return g->Items();
  if (auto* c = Find<fw::ComboBox>(control)) return c->Items();
  return {};
}

int HeadlessDriver::ChosenItem(const char16_t* control) const {
  if (auto* g = Find<fw::RadioGroup>(control)) return g->ChosenItem();
  if (auto* c = Find<fw::ComboBox>(control)) return c->ChosenItem();
  return -1;
}

Text HeadlessDriver::Hint(const char16_t* control) const {
  auto* c = Find<fw::Control>(control);
  return c ? c->Hint() : Text();
}

std::vector<Text> HeadlessDriver::Tabs(const char16_t* pages) const {
  std::vector<Text> tabs;
  if (auto* pc = Find<fw::PageControl>(pages))
    for (int i = 0; i < pc->PageCount(); ++i)
      if (pc->Pages(i)->TabShown()) tabs.push_back(pc->Pages(i)->Caption());
  return tabs;
}

Text HeadlessDriver::Focused() const {
  return form_ && form_->FocusedControl() ? form_->FocusedControl()->Name() : Text();
}

HeadlessFace::HeadlessFace() : scopedUi_(ui), settings_(Regional()), driver_(form_, ui) {
  screen::SetDoubtsFileForTesting(doubts);
  now = fw::MakeDateTime({2024, 3, 5, 14, 7, 9});
  fw::SetClockForTesting([this] { return now; });
  server = std::make_shared<RecordingServer>();
  inUse_ = std::make_unique<ServerInUse>(server);
  entry::Start(0x4242, entry::StartTexts{});
  form_ = screen::FrmNmWsinc;
}

HeadlessFace::~HeadlessFace() {
  entry::Stop();
  inUse_.reset();
  host::SetServerActivator({});
  fw::SetClockForTesting({});
  screen::SetDoubtsFileForTesting(u"");
}

void HeadlessFace::Restart() {
  entry::Stop();
  server->calls.clear();
  server->invocations = 0;
  entry::Start(0x4242, entry::StartTexts{});
  form_ = screen::FrmNmWsinc;
}

void HeadlessFace::SetReachable(bool reachable) {
  inUse_.reset();
  if (reachable) {
    inUse_ = std::make_unique<ServerInUse>(server);
  } else {
    host::SetServerActivator([](const host::ServerConnection&) { return std::shared_ptr<fw::AutomationObject>(); });
  }
}

std::unique_ptr<Face> MakeHeadless() { return std::make_unique<HeadlessFace>(); }

VZ_ON_FACE(Headless, (FaceMaker{"headless", &MakeHeadless}));

}  // namespace testkit
