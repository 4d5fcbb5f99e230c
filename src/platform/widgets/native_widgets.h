#pragma once

// For the platform's own .cpp files only: the Qt widgets behind forms and controls.

#include <QAccessibleInterface>
#include <QGroupBox>
#include <QList>
#include <QString>
#include <QWidget>
#include <memory>

#include "announcer.h"
#include "fonts.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/form.h"

struct TControl::Native {
  QWidget* widget;  // owned by its parent window
  // What takes the focus, in tab order: the widget, or a radio group's items (of which Tab stops
  // at one, see controls.cpp).
  QList<QWidget*> focusWidgets;
};

struct TForm::Native : QWidget {
  Announcer* announcer = new Announcer(this);  // owned by the window
};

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
  return std::make_unique<TControl::Native>(TControl::Native{widget, {widget}});
}

// The plain area inside a radio group's box on which its items lie (see controls.cpp).
QWidget* RadioItemsAreaOf(const QGroupBox& group);

// Qt's accessibility factories for the widgets behind forms and controls, which the application
// installs once (see TApplication::Initialize): the form's window as a frame named by its caption
// (form.cpp), and a radio group's items' area as a nameless filler (controls.cpp).
QAccessibleInterface* FormWindowInterface(const QString& className, QObject* object);
QAccessibleInterface* RadioItemsAreaInterface(const QString& className, QObject* object);

inline QString DesignText(const ControlDesign& design) { return QString::fromUtf8(design.Text); }
