#include "storable_text.h"

#include "platform/runtime/cp1251.h"

namespace {

// A line break or tab in a one-line box would split or shift the record's line in the listing.
bool IsControl(QChar character) {
  const char16_t code = character.unicode();
  return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029;
}

bool IsStorable(QChar character) { return IsCp1251Character(character.unicode()); }

// The characters of `text` that `keep` takes; a cursor `position` moves back over those dropped
// before it (where it stood in `text`, not where it has got to).
template <class Keep>
QString KeptOnly(const QString& text, Keep keep, int* position = nullptr) {
  const int cursor = position != nullptr ? *position : 0;
  QString kept;
  kept.reserve(text.size());
  for (int i = 0; i < text.size(); ++i) {
    if (keep(text[i])) {
      kept.append(text[i]);
    } else if (position != nullptr && i < cursor) {
      --*position;
    }
  }
  return kept;
}

}  // namespace

QString StorableOnly(const QString& text) { return KeptOnly(text, IsStorable); }

QValidator::State OneLineTextValidator::validate(QString& input, int& position) const {
  input = KeptOnly(
      input, [](QChar character) { return IsStorable(character) && !IsControl(character); },
      &position);
  return Acceptable;
}
