#include "app/nameorder.h"

namespace sarumo {

namespace {

// The C locale collates by code point; without a locale of their own, the
// names of these drawings are taken to be Japanese.
QLocale collationLocale(const QLocale& locale) {
  if (locale.language() == QLocale::C) return QLocale(QLocale::Japanese, QLocale::Japan);
  return locale;
}

}  // namespace

NameOrder::NameOrder(const QLocale& locale) : collator_(collationLocale(locale)) {
  collator_.setNumericMode(true);
  collator_.setCaseSensitivity(Qt::CaseSensitive);
}

bool NameOrder::operator()(const QString& a, const QString& b) const {
  const int order = collator_.compare(a, b);
  return order != 0 ? order < 0 : a < b;
}

const NameOrder& systemNameOrder() {
  static const NameOrder order;
  return order;
}

}  // namespace sarumo
