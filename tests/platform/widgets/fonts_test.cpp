#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "support/caption_fit.h"
#include "support/main_window.h"
#include "window/unit1.h"

namespace {

// A machine without the design's font. Fontconfig reads its configuration once, when the
// application starts in main, so it is named before that. The configuration is empty when the
// DejaVu fonts are not installed, and the tests then skip.
constexpr std::string_view kDejaVuOnlyConf = DEJAVU_ONLY_FONTS_CONF;
[[maybe_unused]] const bool kDejaVuOnly =
    !kDejaVuOnlyConf.empty() && setenv("FONTCONFIG_FILE", DEJAVU_ONLY_FONTS_CONF, 1) == 0;

class WithoutDesignFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kDejaVuOnlyConf.empty()) {
      GTEST_SKIP() << "the DejaVu fonts are not installed (Debian package fonts-dejavu-core)";
    }
    ASSERT_FALSE(QFontDatabase::families().contains(QStringLiteral("Liberation Sans")));
    window_ = ShowFreshMainWindow();
    ASSERT_NE(window_, nullptr);
    QApplication::processEvents();
  }

  void TearDown() override { Application->DestroyForms(); }

  QWidget* Control(const char* name) const { return window_->findChild<QWidget*>(name); }

  // The captions of one control that are wider than their room.
  std::vector<Caption> Overflowing(const std::string& control) const {
    std::vector<Caption> overflowing;
    for (const Caption& caption : CaptionsOf(*window_)) {
      if (caption.control == control && caption.width > caption.room) {
        overflowing.push_back(caption);
      }
    }
    return overflowing;
  }

  QWidget* window_ = nullptr;
};

TEST_F(WithoutDesignFontTest, WindowAndControlsTakeTheMachinesSansSerifFamily) {
  EXPECT_EQ(QFontInfo(window_->font()).family(), "DejaVu Sans");
  for (const ControlRow& row : Form1Controls()) {
    SCOPED_TRACE(row.Design.Name);
    EXPECT_EQ(QFontInfo(Control(row.Design.Name)->font()).family(), "DejaVu Sans");
  }
}

TEST_F(WithoutDesignFontTest, EveryCaptionShowsWhole) {
  const std::vector<CaptionInk> inks = CaptionInksOf(*window_);
  for (const CaptionInk& ink : inks) {
    SCOPED_TRACE(ink.control + ": " + ink.text);
    EXPECT_TRUE(ShowsWhole(ink)) << InkSizes(ink);
  }
  // The radio items are measured in the places the group's layout gave them.
  const auto items = std::count_if(inks.begin(), inks.end(), [](const CaptionInk& ink) {
    return ink.text == "Метод прямого выбора" || ink.text == "QuickSort";
  });
  EXPECT_EQ(items, 2);
}

// A control shrinks only as far as its own caption needs by the fitting rule, one pixel at a time.
TEST_F(WithoutDesignFontTest, EachControlKeepsTheLargestSizeAtWhichItsCaptionFits) {
  for (const ControlRow& row : Form1Controls()) {
    const ControlDesign& design = row.Design;
    SCOPED_TRACE(design.Name);
    QWidget* control = Control(design.Name);
    const int designSize = design.Font == FontChoice::Own ? 16 : 11;
    const QFont fitted = control->font();
    ASSERT_LE(fitted.pixelSize(), designSize);
    if (fitted.pixelSize() == designSize) continue;
    EXPECT_TRUE(Overflowing(design.Name).empty());
    QFont larger = fitted;
    larger.setPixelSize(fitted.pixelSize() + 1);
    control->setFont(larger);
    QApplication::processEvents();
    EXPECT_FALSE(Overflowing(design.Name).empty()) << "fits at " << larger.pixelSize() << " px";
    control->setFont(fitted);
  }
}

TEST_F(WithoutDesignFontTest, OnlyControlsWhoseCaptionsRunOverShrink) {
  struct Row {
    const char* control;
    bool shrinks;
  };
  // DejaVu Sans is wider than the design's font: these captions need less than 16 pixels.
  const Row rows[] = {
      {"Button2", true},    {"Button3", true},     {"Button4", true},  {"Button6", true},
      {"CheckBox2", true},  {"RadioGroup1", true}, {"Button7", false}, {"Button8", false},
      {"CheckBox1", false}, {"Edit1", false},      {"Memo1", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.control);
    const int size = Control(row.control)->font().pixelSize();
    const int designSize = std::string(row.control) == "Memo1" ? 11 : 16;
    if (row.shrinks) {
      EXPECT_LT(size, designSize);
    } else {
      EXPECT_EQ(size, designSize);
    }
  }
}

}  // namespace
