#include "window/unit1.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace {

class Form1Test : public ::testing::Test {
 protected:
  void SetUp() override {
    Application->DestroyForms();
    Application->CreateForm(Form1);
    window_ = QApplication::topLevelWidgets().isEmpty() ? nullptr : FindWindow();
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override { Application->DestroyForms(); }

  static QWidget* FindWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() == "Form1") return widget;
    }
    return nullptr;
  }

  template <class Widget = QWidget>
  Widget* Find(const char* name) const {
    auto* widget = window_->findChild<Widget*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  QWidget* window_ = nullptr;
};

TEST_F(Form1Test, WindowIsBuiltFromItsDesign) {
  EXPECT_EQ(window_->windowTitle(), QString::fromUtf8(Form1Design.Caption));
  EXPECT_EQ(window_->size(), QSize(Form1Design.Width, Form1Design.Height));
  EXPECT_EQ(window_->pos(), QPoint(Form1Design.Left, Form1Design.Top));
}

}  // namespace
