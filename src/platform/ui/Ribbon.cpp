/*
 * Builds a ribbon: a tab widget whose pages lay groups out in a row, each group a framed row of
 * tool buttons above a faint caption. Every item goes through addItem and makeButton, which wrap
 * its icon in DisabledLookEngine, so a disabled button shows a faded grey copy of its normal
 * picture instead of the style's own disabled picture. A drop-down carries a menu that addMenuItem
 * and addMenuSeparator fill later. addGroup expects a page made by addRibbonTab, whose layout ends
 * in a stretch.
 */
#include "Ribbon.h"

#include <QHBoxLayout>
#include <QIconEngine>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace ui {

namespace {
// The edge, in device-independent pixels, of every item's picture (see addItem).
constexpr int pictureSize = 32;

// The disabled picture: grey and faint. The style's own disabled picture maps the picture's greys to
// the background's shades, so a picture drawn mostly in grey (a printer, tools) looked the same
// disabled as enabled.
QPixmap faded(const QPixmap& picture)
{
    if (picture.isNull())
        return picture;
    // ARGB32 lets each scan line be read as one QRgb per pixel whatever the source format, and it
    // is not premultiplied, so lowering the alpha alone leaves the colour channels valid.
    QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(line[x]);
            // qGray gives a weighted brightness; the alpha keeps two fifths of its value, e.g. an
            // opaque 255 becomes 102, and a transparent pixel stays transparent.
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) * 2 / 5);
        }
    }
    QPixmap result = QPixmap::fromImage(image);
    // Without the source's ratio, a picture made for a high-density screen would be drawn at twice
    // its size.
    result.setDevicePixelRatio(picture.devicePixelRatio());
    return result;
}

// An icon whose disabled mode is the faded normal picture; its other modes are the icon's own.
class DisabledLookEngine : public QIconEngine
{
public:
    explicit DisabledLookEngine(QIcon icon) : m_icon(std::move(icon)) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // Only the disabled mode is drawn here; every other mode is the wrapped icon's own
        // picture.
        if (mode != QIcon::Disabled)
            return m_icon.pixmap(size, mode, state);
        return faded(m_icon.pixmap(size, QIcon::Normal, state));
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        if (mode != QIcon::Disabled) {
            m_icon.paint(painter, rect, Qt::AlignCenter, mode, state);
            return;
        }
        // The pixmap is asked for in device pixels and then marked with the ratio, e.g. a 32 x 32
        // rect at ratio 2 gives a 64 x 64 picture drawn in 32 x 32. A painter without a device
        // counts as ratio 1.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap picture = pixmap(rect.size() * ratio, mode, state);
        picture.setDevicePixelRatio(ratio);
        // The picture may be smaller than the rect; it is centred in it.
        const QSize shown = picture.deviceIndependentSize().toSize();
        painter->drawPixmap(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, shown, rect), picture);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return m_icon.actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        // Disabled pictures are made from normal ones, so they come in the normal mode's sizes.
        return m_icon.availableSizes(mode == QIcon::Disabled ? QIcon::Normal : mode, state);
    }
    QString iconName() override { return m_icon.name(); }
    bool isNull() override { return m_icon.isNull(); }
    QString key() const override { return QStringLiteral("DisabledLookEngine"); }
    QIconEngine* clone() const override { return new DisabledLookEngine(m_icon); }

private:
    QIcon m_icon;
};

QIcon withDisabledLook(const QIcon& icon)
{
    // A null icon stays null, so a button given no picture shows none.
    return icon.isNull() ? icon : QIcon(new DisabledLookEngine(icon));
}

QFrame* separatorLine(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}
} // namespace

RibbonGroup::RibbonGroup(const QString& name, const QString& caption, QWidget* parent) : QFrame(parent)
{
    setObjectName(name);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Plain);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(3, 3, 3, 1);
    column->setSpacing(1);
    m_items = new QHBoxLayout;
    m_items->setSpacing(2);
    // Stretch factor 1 gives the item row all spare height and keeps the caption at the bottom.
    column->addLayout(m_items, 1);
    m_caption = new QLabel(caption, this);
    m_caption->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    QPalette faint = m_caption->palette();
    // The caption always takes the disabled text colour, so it looks faint even while the group is
    // enabled.
    faint.setColor(QPalette::WindowText, faint.color(QPalette::Disabled, QPalette::WindowText));
    m_caption->setPalette(faint);
    column->addWidget(m_caption);
}

QString RibbonGroup::caption() const
{
    return m_caption->text();
}

QToolButton* RibbonGroup::makeButton(const QString& name, const QString& caption, const QIcon& icon, int size,
                                     Qt::ToolButtonStyle style)
{
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setText(caption);
    button->setIcon(withDisabledLook(icon));
    button->setIconSize(QSize(size, size));
    button->setToolButtonStyle(style);
    button->setAutoRaise(true);
    return button;
}

QToolButton* RibbonGroup::addItem(const QString& name, const QString& caption, const QIcon& icon,
                                  bool beginGroup)
{
    // Separators are counted too; a first item that begins a group gets no line, since nothing
    // stands before it.
    if (beginGroup && m_items->count() > 0)
        m_items->addWidget(separatorLine(this));
    QToolButton* button = makeButton(name, caption, icon, pictureSize, Qt::ToolButtonTextUnderIcon);
    // Expanding vertically lets the buttons fill the group's height.
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_items->addWidget(button);
    return button;
}

QToolButton* RibbonGroup::addLargeButton(const QString& name, const QString& caption, const QIcon& icon,
                                         bool beginGroup)
{
    QToolButton* button = addItem(name, caption, icon, beginGroup);
    button->setToolTip(caption);
    return button;
}

QToolButton* RibbonGroup::addDropDown(const QString& name, const QString& caption, const QIcon& icon,
                                      bool beginGroup)
{
    QToolButton* button = addItem(name, caption, icon, beginGroup);
    auto* menu = new QMenu(button);
    menu->setObjectName(name + QStringLiteral("Menu"));
    button->setMenu(menu);
    // InstantPopup opens the menu on a click anywhere on the button; the button has no action of
    // its own.
    button->setPopupMode(QToolButton::InstantPopup);
    return button;
}

QAction* RibbonGroup::addMenuItem(QToolButton* dropDown, const QString& name, const QString& caption)
{
    // The button must come from addDropDown: only such a button has a menu to add to.
    QAction* action = dropDown->menu()->addAction(caption);
    action->setObjectName(name);
    action->setToolTip(caption);
    return action;
}

void RibbonGroup::addMenuSeparator(QToolButton* dropDown)
{
    dropDown->menu()->addSeparator();
}

Ribbon::Ribbon(QWidget* parent) : QTabWidget(parent)
{
    setDocumentMode(true);
    // Fixed vertical policy keeps the ribbon at its hinted height while the window grows.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QWidget* Ribbon::addRibbonTab(const QString& caption)
{
    auto* page = new QWidget(this);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    // The stretch stays last, keeping the groups packed to the left; addGroup inserts in front of
    // it.
    row->addStretch(1);
    addTab(page, caption);
    return page;
}

RibbonGroup* Ribbon::addGroup(QWidget* tab, const QString& name, const QString& caption)
{
    auto* group = new RibbonGroup(name, caption, tab);
    // The cast holds only for a page made by addRibbonTab. With two groups added, count() is 3 and
    // the new group goes to index 2.
    auto* row = static_cast<QHBoxLayout*>(tab->layout());
    row->insertWidget(row->count() - 1, group); // before the stretch at the end
    return group;
}

} // namespace ui
