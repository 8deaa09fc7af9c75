#pragma once
// A large button of the main window's strip: a picture over its caption, the caption wrapped
// over two lines when it is too wide ("Liste/ Formulare"), raised when the mouse is over it.

#include <QAbstractButton>

namespace fx {

class PictureButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kWidth = 80;
    static constexpr int kIconSize = 32;

    explicit PictureButton(const QString& caption, const QIcon& picture, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    bool hovered_ = false;
};

} // namespace fx
