/*
 * A small fixed-size dialog with a caption, a "File:" label, the file name and a SearchAnimation,
 * centred on the primary screen. Building it applies the captions and starts the animation through
 * FormCreate. ShowNow puts it up and paints it at once, then lets events in, so it shows while its
 * caller stays busy. SetFileName changes the name shown. The animation advances one frame every 70
 * ms and plays a single round.
 */
#include "app/Splash.h"

#include "app/Captions.h"
#include "app/EventPump.h"
#include "settings/LanguageFile.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <cmath>

SearchAnimation::SearchAnimation(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this))
{
    setFixedSize(80, 50);
    m_timer->setInterval(70);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // The timer stops itself on the last frame, so the magnifier goes round once; Play sets
        // the frame back to 0 and starts it again.
        if (m_frame >= kLastFrame) {
            m_timer->stop();
            return;
        }
        ++m_frame;
        update();
    });
}

void SearchAnimation::Play()
{
    m_frame = 0;
    m_timer->start();
    update();
}

void SearchAnimation::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An open folder at the left, a sheet of paper, and a magnifier that moves round over it.
    QPainterPath folder;
    folder.moveTo(6, 14);
    folder.lineTo(20, 14);
    folder.lineTo(24, 18);
    folder.lineTo(46, 18);
    folder.lineTo(46, 44);
    folder.lineTo(6, 44);
    folder.closeSubpath();
    painter.setPen(QPen(QColor(0x9a, 0x6a, 0x12), 1.5));
    painter.setBrush(QColor(0xf2, 0xc1, 0x4e));
    painter.drawPath(folder);
    painter.setBrush(Qt::white);
    painter.setPen(QPen(QColor(0x4a, 0x5a, 0x70), 1));
    painter.drawRect(QRectF(14, 8, 20, 26));
    for (int line = 0; line < 4; ++line) painter.drawLine(QPointF(17, 13 + 5 * line), QPointF(31, 13 + 5 * line));

    // The frame count is divided by kLastFrame + 1, so the last frame stops just short of a full
    // turn. Frame 0 has angle 0, which puts the glass at (64, 24), right of the centre (54, 24).
    const double angle = 2.0 * M_PI * m_frame / (kLastFrame + 1);
    const QPointF centre(54 + 10 * std::cos(angle), 24 + 8 * std::sin(angle));
    painter.setBrush(QColor(180, 220, 255, 160));
    painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 2));
    painter.drawEllipse(centre, 8, 8);
    painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 3.5, Qt::SolidLine, Qt::RoundCap));
    // The glass has radius 8, with the handle reaching 12 past its centre. At the widest point the
    // drawing reaches x 76 and y 44, inside the 80 by 50 widget.
    painter.drawLine(centre + QPointF(6, 6), centre + QPointF(12, 12));
}

TSplash::TSplash(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("Splash"));
    // Closing the main window ends the program even while a splash window is up.
    setAttribute(Qt::WA_QuitOnClose, false);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
    setFixedSize(385, 81);

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(0, 0, 385, 81);

    Label1 = new QLabel(GroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(12, 14, 280, 16);

    Label2 = new QLabel(QStringLiteral("File:"), GroupBox1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(12, 44, 30, 16);

    Label3 = new QLabel(GroupBox1);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setTextFormat(Qt::PlainText);  // a file name, shown as written
    Label3->setGeometry(44, 44, 250, 16);

    Animate1 = new SearchAnimation(GroupBox1);
    Animate1->setObjectName(QStringLiteral("Animate1"));
    // 385 - 80 - 6 = 299, so the animation's right edge sits 6 px in from the group box's right
    // edge.
    Animate1->move(385 - 80 - 6, 16);

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->geometry();
        move(desktop.center() - QPoint(width() / 2, height() / 2));
    }
    // Runs after every child has its object name, since the captions are matched to those names.
    ApplyCaptions(this, BuiltInCaptionChanges(), QStringLiteral("TSplash"));
    FormCreate();
}

void TSplash::FormCreate()
{
    Animate1->Play();
}

void TSplash::ShowNow()
{
    show();
    raise();
    // Paints now instead of at the next pass of the event loop, which a busy caller may not reach
    // for a while.
    repaint();
    EventPump::LetIn();
}

void TSplash::SetFileName(const QString& name)
{
    Label3->setText(name);
}
