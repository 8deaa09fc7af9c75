/*
 * Keeps a number field's text within its masks while it is typed. keyPressEvent() sorts the keys
 * and hands digits, sign, separator and Backspace to type(), which works out the text the key
 * would give, tests it with fitsMasks() and then either sets it or calls refuse(). setValue() and
 * setText() do not go through that test; setValue() limits only the decimals.
 */
#include "app/widgets/TNumericF.h"

#include "app/widgets/EditGuards.h"
#include "base/TextTools.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QTimer>

#include <cmath>

namespace fx {

namespace {
bool isDigit(QChar c) {
    // Only ASCII digits; QChar::isDigit() would also take those of other scripts.
    return c >= u'0' && c <= u'9';
}
bool isNonZeroDigit(QChar c) {
    return c >= u'1' && c <= u'9';
}
} // namespace

TNumericF::TNumericF(QWidget* parent) : QLineEdit(parent) {
    setMaxLength(10);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setText(QStringLiteral("0"));
    editguard::install(this);
}

TNumericF::TNumericF(const QString& name, int maskInt, int maskZec, QWidget* parent) : TNumericF(parent) {
    setObjectName(name);
    maskInt_ = maskInt;
    maskZec_ = maskZec;
}

double TNumericF::value() const {
    return decimalValue(text());
}

void TNumericF::setValue(double value) {
    // MaskZec 2 gives 2 decimals, both masks 0 give 10, MaskZec 0 with a MaskInt gives none.
    const int decimals = maskZec_ > 0 ? maskZec_ : (maskInt_ == 0 ? 10 : 0);
    QString t = QLocale::c().toString(std::isfinite(value) ? value : 0.0, 'f', decimals);
    // Zeros are cut only behind a separator, so 12.50 becomes 12.5 but 100 stays.
    if (t.contains(u'.')) {
        while (t.endsWith(u'0'))
            t.chop(1);
        if (t.endsWith(u'.')) t.chop(1);
    }
    // With two decimals -0.001 is written as -0.00 and shrinks to -0.
    if (t == QLatin1String("-0")) t = QStringLiteral("0");
    setText(t);
}

bool TNumericF::fitsMasks(const QString& text) const {
    const QStringView t = text.startsWith(u'-') ? QStringView(text).mid(1) : QStringView(text);
    if (t.startsWith(QLatin1String("00"))) return false;
    if (maskInt_ == 0 && maskZec_ == 0) return true;
    const qsizetype point = t.indexOf(u'.');
    // With MaskInt 3 and MaskZec 2, 123.45 fits and 1234.5 does not; a negative MaskInt counts by
    // its size. With MaskInt 0 and MaskZec 2, .5 fits but 0.5 does not.
    if (point >= 0) return point <= std::abs(maskInt_) && t.size() - point - 1 <= maskZec_;
    return t.size() <= std::abs(maskInt_);
}

void TNumericF::refuse() {
    Q_EMIT refused();
    QApplication::beep();
}

void TNumericF::type(QChar key) {
    // The key acts on the text with the selection deleted; a refused key leaves even the
    // selection as it was.
    QString t = text();
    int caret = cursorPosition();
    const bool hadSelection = hasSelectedText();
    if (hadSelection) {
        caret = selectionStart();
        // Only the copy t loses the selection; the field is untouched until commit().
        t.remove(caret, selectedText().size());
    }
    auto commit = [this](const QString& newText, int newCaret) {
        setText(newText);
        setCursorPosition(newCaret);
    };
    auto insertAtCaret = [&](QChar c) {
        QString n = t;
        n.insert(caret, c);
        // setText() would silently cut the text at the limit instead of refusing the key.
        if (n.size() > maxLength()) {
            refuse();
            return;
        }
        commit(n, caret + 1);
    };

    if (key == u'\b') {
        QString n = t;
        int at = caret;
        if (!hadSelection) {
            if (caret == 0) return;
            n.remove(caret - 1, 1);
            at = caret - 1;
        }
        if (n.isEmpty()) {
            // the last character gives way to "0", never to an empty field
            refuse();
            return commit(QStringLiteral("0"), 1);
        }
        // Deleting can break the rules too: with MaskInt 2, 1.05 without its separator would be
        // 105, and 100 without its 1 would begin with 00.
        if (!fitsMasks(n)) return refuse();
        return commit(n, at);
    }

    const bool leadingMinus = t.startsWith(u'-');
    if (key == u'.') {
        if (maskZec_ == 0 || t.contains(u'.') || (leadingMinus && caret == 0)) return refuse();
        QString n = t;
        n.insert(caret, u'.');
        // the separator would otherwise move digits past MaskZec ("1234" -> "1.234" with two decimals)
        if (!fitsMasks(n)) return refuse();
        return insertAtCaret(u'.');
    }
    if (key == u'-') {
        if (maskInt_ > 0 || leadingMinus) return refuse();
        // The sign replaces a lone 0, so the digits that follow stand directly behind it.
        if (t == QLatin1String("0")) return commit(QStringLiteral("-"), 1);
        if (caret != 0) return refuse();
        return insertAtCaret(u'-');
    }
    // a digit
    if (t == QLatin1String("0")) {
        // The digit replaces the lone 0: typing 5 gives 5, not 05 or 50.
        if (!fitsMasks(QString(key))) return refuse();
        return commit(QString(key), 1);
    }
    if (leadingMinus && caret == 0) return refuse();
    if (key == u'0') {
        // A 0 may not go before a digit from 1 to 9: 5 cannot become 05, but .5 can become 0.5
        // where the masks permit.
        const int lead = leadingMinus ? 1 : 0;
        if (caret == lead && t.size() > lead && isNonZeroDigit(t.at(lead))) return refuse();
    }
    QString n = t;
    n.insert(caret, key);
    if (!fitsMasks(n)) return refuse();
    insertAtCaret(key);
}

void TNumericF::keyPressEvent(QKeyEvent* event) {
    // Handled, unless a branch below calls ignore() or lets QLineEdit decide.
    event->accept();
    const QString typed = event->text();
    const auto mods = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (event->key() == Qt::Key_Backspace && !mods) return type(u'\b');
    if (event->key() == Qt::Key_Delete && !mods) return; // does nothing
    if (editguard::isHarmlessKey(event)) return QLineEdit::keyPressEvent(event);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return QLineEdit::keyPressEvent(event);
    if (editguard::isWindowKey(event)) return event->ignore();
    if (typed.isEmpty()) return event->ignore(); // a modifier alone, Insert, Caps Lock ...
    // Shift and the keypad flag are not in mods, so keypad digits pass.
    if (!mods && typed.size() == 1) {
        const QChar c = typed.at(0);
        if (isDigit(c) || c == u'-' || c == u'.') return type(c);
        // the keypad's separator key gives "," on some layouts: it is the decimal separator here
        if (c == u',' && (event->modifiers() & Qt::KeypadModifier)) return type(u'.');
    }
    refuse(); // letters, blanks, "," and the paste, cut and undo keys
}

void TNumericF::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    selectAll();
    // a click would place the caret after the focus arrives: select again once it has
    if (event->reason() == Qt::MouseFocusReason) QTimer::singleShot(0, this, &QLineEdit::selectAll);
}

void TNumericF::mouseReleaseEvent(QMouseEvent* event) {
    // On X11 the base handler pastes the selected text on a middle click, past type() and the
    // masks.
    if (editguard::isSelectionPaste(event)) return;
    QLineEdit::mouseReleaseEvent(event);
}

void TNumericF::contextMenuEvent(QContextMenuEvent* event) {
    editguard::contextMenu(this, event);
}

} // namespace fx
