#pragma once
// Small helper for the exact text-to-enumeration tables of the definitions:
// the first entry whose text equals the input wins, anything else gives the
// caller's default.
#include <QString>
#include <cstddef>

template <typename E>
struct TVelTextEntry {
  const char* Text;  // UTF-8
  E Value;
};

template <typename E, size_t N>
E VelLookupText(const TVelTextEntry<E> (&table)[N], const QString& text, E fallback) {
  for (const auto& e : table)
    if (QAnyStringView::equal(text, QUtf8StringView(e.Text))) return e.Value;
  return fallback;
}

// The text of the first entry with that value, or the empty text.
template <typename E, size_t N>
QString VelTextOfValue(const TVelTextEntry<E> (&table)[N], E value) {
  for (const auto& e : table)
    if (e.Value == value) return QString::fromUtf8(e.Text);
  return QString();
}

// Names of functions, elements, forms, grids and tags compare ignoring capitals.
inline bool VelSameText(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) == 0; }
