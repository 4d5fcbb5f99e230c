#pragma once

// For the platform's own .cpp files only: keeping out of the boxes what no 8-bit text can hold.

#include <QString>
#include <QValidator>

// Drops every character Windows-1251 lacks (both halves of a surrogate pair among them).
QString StorableOnly(const QString& text);

// Keeps what a one-line box may hold: storable characters that are not control characters. The
// validator sees every change, whether typed, pasted or committed by an input method.
class OneLineTextValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& position) const override;
};
