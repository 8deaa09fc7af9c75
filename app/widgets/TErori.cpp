/*
 * Builds the message dialog once and refits it for every message. showMessage() lets prepare()
 * fill the texts, icon, colours and buttons, then runs the modal loop; a click ends it through
 * done() with the button's own result, while Escape and the close box come in through reject().
 * The buttonInfo table ties the bits of the buttons argument to captions and results, and its
 * order is also the order of buttons_.
 */
#include "app/widgets/TErori.h"

#include "app/widgets/ScreenFit.h"

#include "base/Prompts.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextOption>

namespace fx {

// A band painted from one colour to the other, left to right.
class GradientBand : public QWidget {
public:
    using QWidget::QWidget;
    void setColours(const std::array<QColor, 2>& colours) {
        colours_ = colours;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), 0);
        g.setColorAt(0, colours_[0]);
        g.setColorAt(1, colours_[1]);
        p.fillRect(rect(), g);
    }

private:
    std::array<QColor, 2> colours_;
};

namespace {

// The message text: centred, wrapped at blanks and, for a long path or word, anywhere; the font
// gets smaller when the text would not fit the middle of the dialog.
class MessageLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QTextOption option(Qt::AlignCenter);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        const QRect area = contentsRect();
        QFont f = font();
        // Tries smaller sizes until the wrapped text fits: from 9 points it goes to 8.5, 8 and so
        // on down to 6.5. The last size tried is used even when the text is still too high. A
        // pixel-sized font reports -1 points, so the loop does not run.
        for (qreal size = f.pointSizeF(); size > 6.0; size -= 0.5) { // a pixel-sized font stays as it is
            f.setPointSizeF(size);
            p.setFont(f);
            // Measured in a very tall rectangle, so that the height is that of the whole wrapped
            // text.
            if (p.boundingRect(QRectF(area.x(), area.y(), area.width(), 100000), text(), option).height() <=
                area.height())
                break;
        }
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(QRectF(area), text(), option);
    }
};

// One possible button: flag is its bit in the buttons argument, name its objectName, result what
// done() gets. The strings are read as Latin-1.
struct ButtonInfo {
    int flag;
    const char* caption;
    const char* name;
    int result;
};
// The order in which visible buttons are laid out.
constexpr std::array<ButtonInfo, 4> buttonInfo = {{
    {button::Yes, "&Da", "BtnDa", result::Yes},
    {button::No, "&Nu", "BtnNu", result::No},
    {button::Cancel, "&Renunt", "BtnRenunt", result::Cancel},
    {button::Ok, "&OK", "BtnOK", result::Ok},
}};

// Kinds without a case of their own get the error icon, in step with captionOf() and coloursOf().
QStyle::StandardPixmap iconOf(int kind) {
    switch (kind) {
    case kind::Warning:
        return QStyle::SP_MessageBoxWarning;
    case kind::Information:
        return QStyle::SP_MessageBoxInformation;
    case kind::Confirmation:
        return QStyle::SP_MessageBoxQuestion;
    default:
        return QStyle::SP_MessageBoxCritical;
    }
}

} // namespace

TErori::TErori(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("TErori"));
    setFixedSize(ClientWidth, ClientHeight);
    setAutoFillBackground(true);

    top_ = new GradientBand(this);
    top_->setObjectName(QStringLiteral("BandaSus"));
    top_->setGeometry(0, 0, ClientWidth, BandHeight);
    bottom_ = new GradientBand(this);
    bottom_->setObjectName(QStringLiteral("BandaJos"));
    bottom_->setGeometry(0, ClientHeight - BandHeight, ClientWidth, BandHeight);

    // Icon and title are children of the band, so their positions count from its corner.
    icon_ = new QLabel(top_);
    icon_->setObjectName(QStringLiteral("Icoana"));
    icon_->setGeometry(6, 4, 32, 32);

    title_ = new QLabel(top_);
    title_->setObjectName(QStringLiteral("Titlu"));
    title_->setGeometry(46, 0, ClientWidth - 52, BandHeight);
    title_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    title_->setTextFormat(Qt::PlainText);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);

    text_ = new MessageLabel(this);
    text_->setObjectName(QStringLiteral("Mesaj"));
    text_->setTextFormat(Qt::PlainText);
    // The height is 171 - 80 - 6 = 85, which leaves 3 pixels free towards each band.
    text_->setGeometry(8, BandHeight + 3, ClientWidth - 16, ClientHeight - 2 * BandHeight - 6);

    for (size_t i = 0; i < buttonInfo.size(); ++i) {
        auto* b = new QPushButton(QString::fromLatin1(buttonInfo[i].caption), bottom_);
        b->setObjectName(QString::fromLatin1(buttonInfo[i].name));
        b->setAutoDefault(true);
        const int result = buttonInfo[i].result;
        connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
        buttons_[i] = b;
    }
}

QString TErori::captionOf(int kind) {
    switch (kind) {
    case kind::Warning:
        return QStringLiteral("Atentie !");
    case kind::Information:
        return QStringLiteral("Informatie");
    case kind::Confirmation:
        return QStringLiteral("Confirmare");
    default:
        return QStringLiteral("Eroare");
    }
}

std::array<QColor, 2> TErori::coloursOf(int kind) {
    switch (kind) {
    case kind::Warning:
        return {QColor(0xB7, 0xB1, 0x8A), QColor(0x38, 0x36, 0x23)};
    case kind::Information:
        return {QColor(0xE1, 0xDE, 0xFA), QColor(0x00, 0x00, 0xBB)};
    case kind::Confirmation:
        return {QColor(0x81, 0xA2, 0xD3), QColor(0x36, 0x5F, 0x9C)};
    default:
        return {QColor(0xFF, 0xD5, 0xD5), QColor(0xFF, 0x00, 0x00)};
    }
}

int TErori::buttonGap(int n) {
    // The n buttons have n + 1 gaps: two buttons give (342 - 146) / 3 = 65, four give 50 / 5 = 10.
    return (342 - ButtonWidth * n) / (n + 1);
}

int TErori::prepare(const QString& title, const QString& text, int buttons, int kind) {
    title_->setText(title);
    QString lines = text;
    // Done before the single returns, or each "\r\n" would become two line breaks.
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(u'\r', u'\n');
    text_->setText(lines);
    icon_->setPixmap(style()->standardIcon(iconOf(kind), nullptr, this).pixmap(32, 32));
    setWindowTitle(captionOf(kind));
    top_->setColours(coloursOf(kind));
    bottom_->setColours(coloursOf(kind));
    if (kind != kind::Warning && kind != kind::Information && kind != kind::Confirmation) {
        Q_EMIT beeped();
        QApplication::beep();
    }

    int n = 0;
    // Counted first, because the gap depends on how many buttons share the band.
    for (size_t i = 0; i < buttonInfo.size(); ++i)
        if (buttons & buttonInfo[i].flag) ++n;
    const int gap = buttonGap(n);
    const int y = (BandHeight - ButtonHeight) / 2;
    int shown = 0;
    QPushButton* first = nullptr;
    for (size_t i = 0; i < buttonInfo.size(); ++i) {
        QPushButton* b = buttons_[i];
        const bool visible = buttons & buttonInfo[i].flag;
        b->setVisible(visible);
        // The dialog is reused: the previous message may have left another button as default.
        b->setDefault(false);
        if (!visible) continue;
        ++shown;
        // With two buttons and a gap of 65 the left edges are 65 and 2 * 65 + 73 = 203.
        b->setGeometry(shown * gap + (shown - 1) * ButtonWidth, y, ButtonWidth, ButtonHeight);
        if (!first) first = b;
    }
    // The first visible button answers Enter: for Yes with No that is Yes.
    if (first) {
        first->setDefault(true);
        first->setFocus(Qt::OtherFocusReason);
    }
    return n;
}

int TErori::showMessage(const QString& title, const QString& text, int buttons, int kind) {
    // Without buttons the modal loop is never entered, though prepare() has already set the parts
    // and, for an error, beeped.
    if (prepare(title, text, buttons, kind) == 0) return result::Cancel;
    setResult(result::Cancel);
    return exec();
}

void TErori::reject() {
    // The base class would end with QDialog::Rejected, which is 0 and not the result of "&Renunt".
    done(result::Cancel);
}

void TErori::showEvent(QShowEvent* event) {
    centreOnScreen(*this);
    QDialog::showEvent(event);
}

} // namespace fx
