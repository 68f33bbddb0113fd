// The window of "A program ends…" as a user works it: the list, the filter box, a choice.
#include "tray/program_picker_window.h"

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Each test gets a fresh picker whose list callback returns a copy of running_, so a test can
// change running_ and the next Show sees it; a choice lands in chosen_.
class ProgramPickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    application_ = std::make_unique<Application>(GetModuleHandleA(nullptr));
    picker_ = std::make_unique<ProgramPickerWindow>(
        *application_, [this] { return running_; },
        [this](const RunningProgram& program) { chosen_ = program; });
    ASSERT_TRUE(picker_->Handle());
  }

  // The picker's first list-view child, looked up on every call rather than kept.
  HWND List() const { return FindWindowExA(picker_->Handle(), nullptr, WC_LISTVIEWA, nullptr); }

  // The list as the user sees it: "name|pid|title" for each row.
  std::vector<std::string> Shown() const {
    std::vector<std::string> rows;
    // Reads every row and its three columns through the list control; text longer than 255
    // characters would be cut.
    const int count = static_cast<int>(SendMessageA(List(), LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
      std::string line;
      for (int column = 0; column < 3; ++column) {
        char text[256] = {};
        LVITEMA item{};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(List(), LVM_GETITEMTEXTA, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&item));
        // The bar goes only before columns 1 and 2, so an empty title still leaves a trailing bar,
        // as in "Backup.exe|96|".
        line += (column ? "|" : "") + std::string(text);
      }
      rows.push_back(line);
    }
    return rows;
  }

  // Listed out of name order so that sorting is visible in the rows shown.
  std::vector<RunningProgram> running_{{812, "render.exe", "Scene 4 - Renderer"},
                                       {96, "Backup.exe", ""},
                                       {1404, "notepad.exe", "todo.txt - Notepad"}};
  std::optional<RunningProgram> chosen_;
  std::unique_ptr<Application> application_;
  std::unique_ptr<ProgramPickerWindow> picker_;
};

TEST_F(ProgramPickerTest, ListsTheProgramsWithIdAndTitleSortedByName) {
  picker_->Show();
  EXPECT_TRUE(picker_->Shown());
  EXPECT_EQ(Shown(),
            (std::vector<std::string>{"Backup.exe|96|", "notepad.exe|1404|todo.txt - Notepad",
                                      "render.exe|812|Scene 4 - Renderer"}));
}

TEST_F(ProgramPickerTest, TheFilterNarrowsTheListAndTheChoiceIsTheRowShown) {
  picker_->Show();
  // The upper-case "SCENE" matches the title "Scene 4 - Renderer", so the filter looks at titles
  // and ignores case.
  picker_->SetFilter("SCENE");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"render.exe|812|Scene 4 - Renderer"}));
  // Row 0 counts among the filtered rows only, so it is render.exe with pid 812.
  ASSERT_TRUE(picker_->ChooseRow(0));
  ASSERT_TRUE(chosen_);
  EXPECT_EQ(chosen_->pid, 812u);
  EXPECT_EQ(chosen_->name, "render.exe");
  EXPECT_FALSE(picker_->Shown());
}

TEST_F(ProgramPickerTest, ShowingAgainReadsTheProgramsAfreshAndClearsTheFilter) {
  picker_->Show();
  picker_->SetFilter("zzz");
  EXPECT_TRUE(Shown().empty());
  // With no rows shown, choosing row 0 fails and the callback is not called.
  EXPECT_FALSE(picker_->ChooseRow(0));
  EXPECT_FALSE(chosen_);
  picker_->Hide();
  // Added while hidden: four rows after Show means the list was read again and "zzz" no longer
  // filters.
  running_.push_back({7, "backup2.exe", ""});
  picker_->Show();
  EXPECT_EQ(Shown().size(), 4u);
}

}  // namespace
