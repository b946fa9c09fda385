#pragma once
// What a label shows, by the rule QLabel follows for its text format: markup
// is read only in rich text, or in automatic mode when the text looks like
// markup.

#include <QLabel>
#include <QTextDocument>

namespace qvn::testing {

inline QString shownText(const QLabel& label) {
    const bool rich = label.textFormat() == Qt::RichText ||
                      (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
    if (!rich) return label.text();
    QTextDocument document;
    document.setHtml(label.text());
    return document.toPlainText();
}

} // namespace qvn::testing
