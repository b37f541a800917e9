// The order of file and folder names in the window, the order in which a
// folder's files are first listed and its sub-folders appear in the tree.
//
// Names are compared as the user's locale collates text (Unicode collation):
// hiragana and katakana in the order of the syllabary, each kana next to its
// counterpart, letters by the alphabet before their case, and runs of digits
// as numbers, so that "図面2" comes before "図面10". Plain code-point order
// would put every katakana after every hiragana and "10" before "2". Names
// the collation counts as equal ("01" and "1") are kept apart by their code
// points, so that a folder lists the same way every time. The C locale, which
// would collate by code point, collates as Japanese.
#pragma once

#include <QCollator>
#include <QLocale>
#include <QString>

namespace sarumo {

class NameOrder {
 public:
  explicit NameOrder(const QLocale& locale = QLocale::system());

  // True when `a` comes before `b`.
  bool operator()(const QString& a, const QString& b) const;

 private:
  QCollator collator_;
};

// The order for the system's locale, made once.
const NameOrder& systemNameOrder();

}  // namespace sarumo
