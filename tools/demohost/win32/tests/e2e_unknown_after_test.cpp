// Run after e2e_unknown_test's server deaths under Wine, in a new host
// process and a new session: a post left without answer when its server
// died is still asked about; No sends nothing, Yes sends it once to the
// server started anew.
#include <algorithm>
#include <string>

#include "tools/demohost/win32/tests/e2e_fixture.h"

namespace {

using namespace demohost::win32::tests;

TEST_F(EndToEnd, ANewHostAsksBeforeSendingAPostLeftWithoutAnswer) {
  struct Left {
    const wchar_t* mode;
    BoxKind afterYes;  // the server journalled it before dying: a repeat
  } const lefts[] = {{L"morir-antes", BoxKind::Information},
                     {L"morir-despues", BoxKind::Failure},
                     {L"morir-respondiendo", BoxKind::Failure}};
  int found = 0;
  for (const Left& left : lefts) {
    SCOPED_TRACE(U8(std::wstring(left.mode)));
    const std::wstring value = std::wstring(kUnknownPostValue) + left.mode;
    wchar_t doc[128] = {};
    DWORD size = sizeof doc;
    if (RegGetValueW(HKEY_CURRENT_USER, kHandOverKey, value.c_str(), RRF_RT_REG_SZ, nullptr, doc, &size) !=
        ERROR_SUCCESS)
      continue;
    ++found;
    ASSERT_TRUE(WaitForServer()) << "the reference server cannot be activated";
    SetServerMode(L"anotar-llamadas");
    const std::string fields = FillAccountingPost(demohost::win32::Utf16(doc));
    // From here on (other cases may have emptied llamadas.txt since).
    const std::size_t received = CallsReceived("Procesar", fields);

    Answered no = PressAcceptAnswering(false);
    ASSERT_EQ(no.questions.size(), 1u) << "a new host forgot the post";
    EXPECT_TRUE(no.boxes.empty());
    EXPECT_EQ(CallsReceived("Procesar", fields), received) << "sent without a Yes";

    Answered yes = PressAcceptAnswering(true);
    ASSERT_EQ(yes.questions.size(), 1u);
    ASSERT_EQ(yes.boxes.size(), 1u);
    EXPECT_EQ(yes.boxes[0].kind, left.afterYes) << U8(yes.boxes[0].text);
    EXPECT_EQ(CallsReceived("Procesar", fields), received + 1);
    const auto log = screen_.Log();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const Text& l) {
      return l.find(u" - Se envía de nuevo por decisión del usuario: no se sabe si la solicitud del ") != Text::npos;
    })) << "the Yes is not in the run log";

    // Answered: no more doubt.
    Answered then = PressAcceptAnswering(false);
    EXPECT_TRUE(then.questions.empty());
    EXPECT_EQ(CallsReceived("Procesar", fields), received + 2);
    // Taken up; a failed attempt leaves it for the next, which then fails too.
    if (!HasFailure()) RegDeleteKeyValueW(HKEY_CURRENT_USER, kHandOverKey, value.c_str());
  }
  if (!found) GTEST_SKIP() << "no post left by e2e_unknown_test's server deaths";
}

}  // namespace
