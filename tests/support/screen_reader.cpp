/*
 * Collects the names of notification objects as Qt reports them shown. Qt calls a plain function,
 * so the live reader is reached through a file-wide pointer, set before the handler goes in and
 * cleared after it comes out.
 */
#include "support/screen_reader.h"

#include <utility>

namespace {

ScreenReader* listening = nullptr;

}  // namespace

// Qt sends accessibility events only while a screen reader is active, as one is here.
ScreenReader::ScreenReader() {
  listening = this;
  QAccessible::installUpdateHandler(&ScreenReader::Hear);
  QAccessible::setActive(true);
}

ScreenReader::~ScreenReader() {
  QAccessible::setActive(false);
  QAccessible::installUpdateHandler(nullptr);
  listening = nullptr;
}

std::vector<std::string> ScreenReader::TakeTold() { return std::exchange(told_, {}); }

void ScreenReader::Hear(QAccessibleEvent* event) {
  // Filters by event type first, so the interface is requested only for objects being shown.
  if (listening == nullptr || event->type() != QAccessible::ObjectShow) return;
  QAccessibleInterface* object = event->accessibleInterface();
  if (object == nullptr || object->role() != QAccessible::Notification) return;
  listening->told_.push_back(object->text(QAccessible::Name).toStdString());
}
