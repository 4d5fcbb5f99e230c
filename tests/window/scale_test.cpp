/*
 * Runs the main window at a scale factor of 2 and measures it in device pixels against the form's
 * design. The fixture shows a new window for each test and confirms the factor took effect; one
 * test then compares the geometry of the window and its controls, the other the font sizes and
 * whether captions fit.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QPixmap>
#include <QWidget>
#include <cstdlib>

#include "support/caption_fit.h"
#include "support/main_window.h"
#include "window/unit1.h"

namespace {

// Qt reads the scale factor once, when the application starts in main.
[[maybe_unused]] const bool kDoubleScale = setenv("QT_SCALE_FACTOR", "2", 1) == 0;

class DoubleScaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = ShowFreshMainWindow();
    ASSERT_NE(window_, nullptr);
    QApplication::processEvents();
    // A fatal failure in SetUp keeps the test body from running, so no measurement is made at
    // another ratio.
    ASSERT_EQ(window_->devicePixelRatio(), 2.0);
  }

  void TearDown() override { Application->DestroyForms(); }

  QWidget* window_ = nullptr;
};

TEST_F(DoubleScaleTest, WindowAndEveryControlAreTwiceTheDesignInDevicePixels) {
  EXPECT_EQ(window_->grab().size(), QSize(2 * Form1Design.Width, 2 * Form1Design.Height));
  for (const ControlRow& row : Form1Controls()) {
    const ControlDesign& design = row.Design;
    SCOPED_TRACE(design.Name);
    QWidget* control = window_->findChild<QWidget*>(design.Name);
    ASSERT_NE(control, nullptr);
    // Widget coordinates are logical: a control designed at Left 10 must map to 10 in the window,
    // which is 20 device pixels.
    const QRect inDevicePixels(control->mapTo(window_, QPoint(0, 0)) * 2, control->size() * 2);
    EXPECT_EQ(inDevicePixels,
              QRect(2 * design.Left, 2 * design.Top, 2 * design.Width, 2 * design.Height));
    // The pixmap from grab() is already sized in device pixels, so only the design side is
    // doubled.
    EXPECT_EQ(control->grab().size(), QSize(2 * design.Width, 2 * design.Height));
  }
}

// Font sizes are in the same scaled pixels as the geometry, so texts double with their boxes.
TEST_F(DoubleScaleTest, TextsKeepTheirDesignSizesAndCaptionsStillShowWhole) {
  for (const ControlRow& row : Form1Controls()) {
    const ControlDesign& design = row.Design;
    SCOPED_TRACE(design.Name);
    QWidget* control = window_->findChild<QWidget*>(design.Name);
    EXPECT_EQ(QFontInfo(control->font()).pixelSize(), design.Font == FontChoice::Own ? 16 : 11);
  }
  for (const CaptionInk& ink : CaptionInksOf(*window_)) {
    SCOPED_TRACE(ink.control + ": " + ink.text);
    EXPECT_TRUE(ShowsWhole(ink)) << InkSizes(ink);
  }
}

}  // namespace
