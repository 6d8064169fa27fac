#include "app/ListPace.h"

#include "app/EventPump.h"

#include <algorithm>

namespace {

int& Interval()
{
    static int intervalMs = ListPace::kDefaultIntervalMs;
    return intervalMs;
}

}  // namespace

ListPace::ListPace(QWidget* viewport) : m_viewport(viewport)
{
    m_lasting.setSingleShot(true);
    QObject::connect(&m_lasting, &QTimer::timeout, [this] { Release(); });
    Hold();
}

ListPace::~ListPace()
{
    // Enabling updates repaints the whole viewport: the rows as the pass left them.
    Release();
}

void ListPace::LetIn(const std::function<void()>& bringIntoView)
{
    const qint64 sincePainted = m_sincePainted.isValid() ? m_sincePainted.elapsed() : Interval();
    if (sincePainted >= Interval()) {
        Release();
        bringIntoView();
    } else {
        m_lasting.start(static_cast<int>(std::max<qint64>(1, Interval() - sincePainted)));
    }
    EventPump::LetIn();
    m_lasting.stop();
    Hold();
}

void ListPace::Release()
{
    if (m_viewport) m_viewport->setUpdatesEnabled(true);
    m_sincePainted.start();
}

void ListPace::Hold()
{
    // Changed rows ask for no paint of their own while held; the release paints them all at once.
    if (m_viewport) m_viewport->setUpdatesEnabled(false);
}

void ListPace::SetIntervalForTesting(int ms)
{
    Interval() = ms < 0 ? kDefaultIntervalMs : ms;
}
