/*
 * Shows the current book's cover and details in a scrollable form. ShowBook only records the path
 * and restarts a single-shot timer; Read runs when that timer fires, or at once from ShowNow, and
 * fills every row and the cover together. Each value label is named after its caption with "Value"
 * appended, which is how ValueOf finds it again.
 */
#include "app/DetailsPane.h"

#include "formats/FormatDetails.h"

#include <QBuffer>
#include <QFormLayout>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

// The cover is shown at most this large; a larger image is decoded straight to this size.
constexpr int kCoverWidth = 180;
constexpr int kCoverHeight = 260;
// Pause after the last ShowBook before the book is read; each call made within it starts the wait
// over.
constexpr int kSettleMs = 80;

}  // namespace

DetailsPane::DetailsPane(std::function<QString(Msg)> text, QWidget* parent)
    : QScrollArea(parent),
      m_text(std::move(text))
{
    setObjectName(QStringLiteral("DetailsPane1"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(6, 6, 6, 6);
    m_cover = new QLabel(content);
    m_cover->setObjectName(QStringLiteral("DetailsCover"));
    m_cover->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_cover->hide();
    layout->addWidget(m_cover);
    m_form = new QFormLayout;
    m_form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    layout->addLayout(m_form);
    layout->addStretch();
    // Captions come from the caption table, by these names.
    m_title = AddRow(QStringLiteral("lblTitle"));
    m_creators = AddRow(QStringLiteral("lblCreators"));
    m_language = AddRow(QStringLiteral("lblLanguage"));
    m_series = AddRow(QStringLiteral("lblSeries"));
    m_publisher = AddRow(QStringLiteral("lblPublisher"));
    m_date = AddRow(QStringLiteral("lblDate"));
    m_identifier = AddRow(QStringLiteral("lblIdentifier"));
    m_isbn = AddRow(QStringLiteral("lblIsbn"));
    m_subjects = AddRow(QStringLiteral("lblSubjects"));
    setWidget(content);
    setMinimumWidth(kCoverWidth + 40);

    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, [this] { Read(); });
}

// The caption's text is left for the caption table to fill by objectName; the value label is
// returned for Read to fill.
QLabel* DetailsPane::AddRow(const QString& captionName)
{
    auto* caption = new QLabel;
    caption->setObjectName(captionName);
    auto* value = new QLabel;
    value->setObjectName(captionName + QStringLiteral("Value"));
    // A book's texts are shown as they are, never as markup; they can be copied.
    value->setTextFormat(Qt::PlainText);
    value->setWordWrap(true);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_form->addRow(caption, value);
    return value;
}

void DetailsPane::ShowBook(const QString& path)
{
    // The same path with no read pending is already shown; while a read is pending, even the same
    // path restarts the wait.
    if (path == m_path && !m_settle.isActive()) return;
    m_path = path;
    m_settle.start();
}

void DetailsPane::ShowNow()
{
    // Stopped first, so that the pending timeout does not read the same book a second time.
    m_settle.stop();
    Read();
}

void DetailsPane::Read()
{
    // An empty path reads nothing: every row is cleared and the cover hidden.
    const BookDetails book = m_path.isEmpty() ? BookDetails{} : ReadAnyBookDetails(m_path);
    QString title = book.title;
    // A failed read puts the message, its %s replaced by the reason, in the title row.
    if (!m_path.isEmpty() && !book.ok) title = m_text(Msg::BookUnreadable).replace(QStringLiteral("%s"), book.error);
    m_title->setText(title);
    m_creators->setText(book.creators.join(QLatin1Char('\n')));
    m_language->setText(book.language);
    // Series "Dune" with index "3" shows as "Dune (3)"; an index without a series shows nothing.
    m_series->setText(book.seriesIndex.isEmpty() || book.series.isEmpty()
                          ? book.series
                          : QStringLiteral("%1 (%2)").arg(book.series, book.seriesIndex));
    m_publisher->setText(book.publisher);
    m_date->setText(book.date);
    m_identifier->setText(book.identifier);
    m_isbn->setText(book.isbn);
    m_subjects->setText(book.subjects.join(QLatin1Char('\n')));

    QImage cover;
    if (!book.cover.isEmpty()) {
        QBuffer data;
        data.setData(book.cover);
        QImageReader reader(&data);
        // A 1000×2000 cover is read at 130×260; a 100×150 one would scale up to 173×260, which
        // boundedTo keeps at 100×150.
        const QSize size = reader.size();
        // Decoded at the size it is shown at: a huge cover costs no more memory than a small one.
        if (size.isValid())
            reader.setScaledSize(size.scaled(kCoverWidth, kCoverHeight, Qt::KeepAspectRatio).boundedTo(size));
        cover = reader.read();
    }
    // A cover that fails to decode hides the label, as if the book had none.
    m_cover->setVisible(!cover.isNull());
    m_cover->setPixmap(cover.isNull() ? QPixmap() : QPixmap::fromImage(cover));
}

QString DetailsPane::ValueOf(const QString& captionName) const
{
    const auto* value = widget()->findChild<QLabel*>(captionName + QStringLiteral("Value"));
    return value ? value->text() : QString();
}

bool DetailsPane::CoverShown() const
{
    return !m_cover->isHidden() && !m_cover->pixmap().isNull();
}
