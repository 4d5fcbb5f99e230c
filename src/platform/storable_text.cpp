#include "platform/storable_text.h"

#include "platform/cp1251.h"

namespace {

// A line break or tab in a one-line box would split or shift the record's line in the listing.
bool IsControl(QChar character) {
  const char16_t code = character.unicode();
  return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029;
}

bool IsStorable(QChar character) { return IsCp1251Character(character.unicode()); }

}  // namespace

QString StorableOnly(const QString& text) {
  QString kept;
  kept.reserve(text.size());
  for (const QChar character : text) {
    if (IsStorable(character)) kept.append(character);
  }
  return kept;
}

QValidator::State OneLineTextValidator::validate(QString& input, int& position) const {
  QString kept;
  kept.reserve(input.size());
  for (int i = 0; i < input.size(); ++i) {
    if (IsStorable(input[i]) && !IsControl(input[i])) {
      kept.append(input[i]);
    } else if (i < position) {
      --position;
    }
  }
  input = kept;
  return Acceptable;
}
