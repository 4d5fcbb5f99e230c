#pragma once

// For the platform's own .cpp files only: the Qt widgets behind forms and controls.

#include <QString>
#include <QWidget>
#include <memory>

#include "fonts.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/form.h"

struct TControl::Native {
  QWidget* widget;       // owned by its parent window
  QWidget* focusWidget;  // what takes the focus: the widget, or a radio group's first item
};

struct TForm::Native : QWidget {};

template <class QtWidget>
QtWidget* TControl::Widget() const {
  return static_cast<QtWidget*>(native_->widget);
}

// A widget of the given kind on the form's window, placed and dressed as the design says.
template <class Widget>
std::unique_ptr<TControl::Native> MakeNative(TForm& owner, const ControlDesign& design) {
  auto* widget = new Widget(owner.Window());  // owned by the window
  widget->setObjectName(QString::fromUtf8(design.Name));
  widget->setGeometry(design.Left, design.Top, design.Width, design.Height);
  widget->setFont(DesignFont(design.Font));
  if (design.AccessibleName != nullptr) {
    widget->setAccessibleName(QString::fromUtf8(design.AccessibleName));
  }
  if (design.AccessibleDescription != nullptr) {
    widget->setAccessibleDescription(QString::fromUtf8(design.AccessibleDescription));
  }
  widget->setVisible(design.Visible);
  return std::make_unique<TControl::Native>(TControl::Native{widget, widget});
}

inline QString DesignText(const ControlDesign& design) { return QString::fromUtf8(design.Text); }
