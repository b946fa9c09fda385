/*
 * Draws the Workload table's cells with the view's own painter and answers the mouse over them, so
 * chips, menu labels and buttons are painted shapes and not child widgets. paint picks a routine
 * by column, while editorEvent and helpEvent look for the control under the mouse; all three rely
 * on cellParts for the rectangles, which keeps a control clickable exactly where it is drawn. Row
 * contents are read from the model at each call, and the delegate keeps only the hover state, the
 * open menu and two pixmap caches. A mouse move stores the hover state that a later paint reads; a
 * left release runs the part's action or opens its menu.
 */
#include "QuorvaneApp/Views/Workload/WorkloadCellDelegate.hpp"

#include "QuorvaneApp/Views/Kit/Fonts.hpp"
#include "QuorvaneApp/Views/Kit/PlainText.hpp"
#include "QuorvaneApp/State/Kit/GlassLook.hpp"
#include "QuorvaneApp/State/Kit/SharedViewLooks.hpp"
#include "QuorvaneApp/State/SymbolName.hpp"
#include "QuorvaneApp/Views/Kit/Symbols.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "QuorvaneApp/Views/Kit/ChoiceChip.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"
#include "QuorvaneApp/Views/Kit/KitRoot.hpp"
#include "QuorvaneApp/Views/Kit/LiquidButtonSurface.hpp"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace qvn {
namespace {

using namespace WorkloadTab;

// Sizes here are in logical pixels; the device ratio comes in only when a pixmap is made.
constexpr double kButtonHeight = 22;
constexpr double kButtonGap = 4;
// Used in three places: between badge and controls, between neighbouring chips, and between a menu
// label and its chevron. A change moves all three.
constexpr double kControlGap = 3;
constexpr double kChevronPoints = 7;
constexpr double kDisabledOpacity = 0.45;

// The cells' fonts, made once: a font made afresh looks its face up again
// at every measure and draw, and a page of the table draws hundreds of
// texts. Never destroyed: destroyed at exit, after the application, a font
// would let go of engines its font database has already freed.
struct CellFonts {
    QFont badge = uiFont(FontDesign::rounded, 9, 600);
    QFont name = uiFont(FontDesign::rounded, 12, 500);
    QFont caption = uiFont(FontDesign::rounded, 9);
    QFont figure = uiFont(FontDesign::monospacedDigits, 11, 600);
    QFont notRunning = uiFont(FontDesign::rounded, 8);
    QFont frozen = uiFont(FontDesign::rounded, 8, 700);
    QFont partial = uiFont(FontDesign::rounded, 8, 500);
};

// Made at the first call and not at program start, because a QFont needs the application object to
// exist first.
const CellFonts& cellFonts() {
    static const CellFonts* const fonts = new CellFonts;
    return *fonts;
}

const QFont& badgeFont() { return cellFonts().badge; }
// Sharing the badge's font makes the menu band as high as the badge line above it.
const QFont& menuFont() { return cellFonts().badge; }
const QFont& nameFont() { return cellFonts().name; }
const QFont& captionFont() { return cellFonts().caption; }
const QFont& figureFont() { return cellFonts().figure; }
const QFont& detailFont() { return cellFonts().caption; }

// A wake lease tag is drawn as a symbol, so the caption font it would get from the default case is
// not used for it.
const QFont& tagFont(NameTag::Kind kind) {
    switch (kind) {
    case NameTag::Kind::notRunning: return cellFonts().notRunning;
    case NameTag::Kind::frozen: return cellFonts().frozen;
    case NameTag::Kind::partial: return cellFonts().partial;
    default: return cellFonts().caption;
    }
}

QString menuLabelText(const RuleMenu& menu) { return uiString(menu.label); }

// The label's advance plus 3 for the gap and 7 for the chevron: a label 40 wide asks for 50.
// paintCore takes the same 10 off again to find the text's room, so the two must change together.
double menuLabelWidth(const RuleMenu& menu) {
    return QFontMetricsF(menuFont()).horizontalAdvance(menuLabelText(menu)) + kControlGap + kChevronPoints;
}

// The badge over the controls, centred as one stack in the cell.
struct CoreStack {
    QRectF badge;
    QRectF controls;
};

// The controls band has a height even when the row has neither chips nor a menu, since the follows
// note is drawn in it. Chip height is measured on a sample text, so it is the same for each label.
// With a cell area 36 high, a badge of 12 and controls of 12, the stack starts (36 - 12 - 3 - 12)
// / 2 = 4.5 below the top. A stack taller than the area sticks out equally above and below.
CoreStack coreStack(const WorkloadCells& cells, const QRectF& rect) {
    const double badgeHeight = QFontMetricsF(badgeFont()).height();
    double controlsHeight = QFontMetricsF(menuFont()).height();
    if (!cells.chips.empty()) controlsHeight = choiceChipSize(QStringLiteral("Ag"), true).height();
    const double top = rect.top() + (rect.height() - badgeHeight - kControlGap - controlsHeight) / 2;
    return {QRectF(rect.left(), top, rect.width(), badgeHeight),
            QRectF(rect.left(), top + badgeHeight + kControlGap, rect.width(), controlsHeight)};
}

// Where a cell's content goes: inside the line's padding, except the action
// buttons, centred on the whole cell.
QRectF cellArea(WorkloadColumn column, const QRect& rect) {
    if (column == WorkloadColumn::actions) return QRectF(rect);
    return QRectF(rect).adjusted(3, 6, -3, -6);
}

// Takes the index cellParts gives a button part: 0 is the first button, and every other value
// means Kill.
const RowButton& pairButton(const ActionPair& pair, int index) { return index == 0 ? pair.freezeOrUnfreeze : pair.kill; }

// The cast gives null when the painter draws on something other than a widget, such as a pixmap;
// the default environment is used then.
KitEnvironment environmentOf(const QPainter& painter) {
    const auto* view = dynamic_cast<const QWidget*>(painter.device());
    return view ? kitEnvironment(*view) : KitEnvironment{};
}

// Room around a button for the shadow its surface may cast.
double shadowMargin(const ButtonLook& look, const KitEnvironment& environment) {
    // Asks for the recipe with the same tint, flag and environment that paintActions paints with;
    // if they differed, the margin would not match the shadow. The larger offset counts for all
    // four sides, so the button stays centred in its picture. A radius of 4 with offsets 0 and 2
    // gives ceil(4 + 2) + 1 = 7.
    const std::optional<Shadow> shadow = buttonSurfaceRecipe(look.tint, true, environment).shadow;
    return shadow ? std::ceil(shadow->radius + std::max(std::abs(shadow->dx), std::abs(shadow->dy))) + 1 : 0;
}

} // namespace

// Expects the area already narrowed by cellArea; callers holding the table's raw rectangle go
// through cellPartsAt. The result is empty for the other columns and for rows without controls.
// Disabled controls are included, because they are still drawn, dimmed, and still have help;
// whoever acts on a part must check enabled.
std::vector<CellPart> cellParts(const WorkloadCells& cells, WorkloadColumn column, const QRectF& cellRect) {
    std::vector<CellPart> parts;
    if (column == WorkloadColumn::core) {
        const QRectF controls = coreStack(cells, cellRect).controls;
        if (!cells.chips.empty()) {
            double right = controls.right();
            // Placed from the right edge leftwards so the group ends flush with the cell. With
            // widths 30 and 40 and a right edge at 200, chip 1 covers 160 to 200 and chip 0 covers
            // 127 to 157. The index is signed because the loop ends by reaching -1.
            for (int index = static_cast<int>(cells.chips.size()) - 1; index >= 0; --index) {
                const RuleChip& chip = cells.chips[static_cast<std::size_t>(index)];
                // chipSizes runs parallel to chips and needs an entry for each of them. Only the
                // width is taken from it; the height comes from the shared band.
                const QSizeF size = cells.chipSizes[static_cast<std::size_t>(index)];
                const QRectF rect(right - size.width(), controls.top(), size.width(), controls.height());
                // Inserting at the front undoes the backward walk, so the parts come out in the
                // order of the chips.
                parts.insert(parts.begin(), {CellPart::Kind::chip, index, rect, chip.enabled});
                right = rect.left() - kControlGap;
            }
        } else if (cells.menu) {
            // A label wider than the band is held to the band's width, and paintCore then elides
            // the text to fit.
            const double width = std::min(menuLabelWidth(*cells.menu), controls.width());
            parts.push_back({CellPart::Kind::menu, 0,
                             QRectF(controls.right() - width, controls.top(), width, controls.height()),
                             cells.menu->enabled});
        }
    } else if (column == WorkloadColumn::actions && cells.actions) {
        // The pair is centred as one block, not each button on its own. Widths of 60 and 40 make
        // 60 + 4 + 40 = 104, so the block starts 52 left of the cell's centre.
        const RowButton& first = cells.actions->freezeOrUnfreeze;
        const RowButton& kill = cells.actions->kill;
        const double width = first.width + kButtonGap + kill.width;
        const double left = cellRect.center().x() - width / 2;
        const double top = cellRect.center().y() - kButtonHeight / 2;
        parts.push_back({CellPart::Kind::button, 0, QRectF(left, top, first.width, kButtonHeight), first.enabled});
        parts.push_back({CellPart::Kind::button, 1,
                         QRectF(left + first.width + kButtonGap, top, kill.width, kButtonHeight), kill.enabled});
    }
    return parts;
}

// For callers that hold option.rect as the table gave it. It narrows the rectangle the same way
// paint does; passing one that is already narrowed would shift the hit areas away from the
// drawing.
std::vector<CellPart> cellPartsAt(const WorkloadCells& cells, WorkloadColumn column, const QRect& cellRect) {
    return cellParts(cells, column, cellArea(column, cellRect));
}

// The limit belongs to the wide side: 600 gives 48, anything below it 44.
int workloadRowHeight(double tableWidth) { return tableWidth >= 600 ? 48 : 44; }

// Calls itself for submenus, to whatever depth the items nest. Items are appended, so a menu that
// already has entries keeps them.
void fillWorkloadMenu(QMenu& menu, const std::vector<MenuItem>& items,
                      const std::function<void(const WorkloadAction&)>& perform) {
    for (const MenuItem& item : items) {
        switch (item.kind) {
        case MenuItem::Kind::divider: menu.addSeparator(); break;
        case MenuItem::Kind::submenu:
            fillWorkloadMenu(*menu.addMenu(menuText(uiString(item.title))), item.items, perform);
            break;
        // Plain text becomes a disabled action, which shows as a line that can't be chosen.
        case MenuItem::Kind::text: menu.addAction(menuText(uiString(item.title)))->setEnabled(false); break;
        case MenuItem::Kind::button: {
            QAction* action = menu.addAction(menuText(uiString(item.title)));
            // The tick is an icon, and the action is not made checkable, so choosing it does not
            // flip any state in the menu itself.
            if (item.checked) action->setIcon(QIcon(symbolPixmap(symbolName("checkmark"), 12, toQColor(palette::cream))));
            action->setEnabled(item.enabled);
            if (item.action) {
                // The handler holds its own copies of the callback and the action, so the menu
                // still works if the row it was built from changes while it is open. With the menu
                // as context, the connection ends when the menu is destroyed.
                QObject::connect(action, &QAction::triggered, &menu,
                                 [perform, chosen = *item.action] { perform(chosen); });
            }
            break;
        }
        }
    }
}

// Equal looks must hash alike, so only fields that take part in the comparison may go in here.
// Leaving one out would cost no more than extra collisions, but a trait that changes the painting
// has to be a field of PictureLook, or two different pictures would share one entry.
size_t qHash(const WorkloadCellDelegate::PictureLook& look, size_t seed) {
    const KitEnvironment& environment = look.environment;
    return qHashMulti(seed, static_cast<int>(look.kind), look.label, look.on, look.hover, environment.lowMotion,
                      environment.reduceTransparency, environment.systemGlass, environment.reduceMotion, look.width,
                      look.height, look.ratio);
}

// The model is kept by reference and must outlive the delegate. The callback is called without a
// test for empty, so it has to be a callable function.
WorkloadCellDelegate::WorkloadCellDelegate(const WorkloadTableModel& model, Perform perform, QObject* parent)
    : QStyledItemDelegate(parent), model_(model), perform_(std::move(perform)) {}

// Becomes null by itself once Qt has deleted the closed menu, because the member is a QPointer.
QMenu* WorkloadCellDelegate::openMenu() const { return menu_; }

// The table's width is not known here, so this answers with the narrow height, 44, and asks for no
// width.
QSize WorkloadCellDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {0, workloadRowHeight(0)};
}

// The view shares one painter among its cells, so the state is saved first and restored last;
// pens, fonts and hints set by the column routines would otherwise leak into the next cell. The
// base class is not called, so none of its item drawing, such as a selection background, appears.
void WorkloadCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    const WorkloadCells& cells = model_.cells(index.row());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    const auto column = static_cast<WorkloadColumn>(index.column());
    const QRectF rect = cellArea(column, option.rect);
    switch (column) {
    case WorkloadColumn::name: paintName(*painter, rect, cells); break;
    // The alignment passed to paintFigure also chooses the font there, so changing a column's side
    // changes its typeface as well.
    case WorkloadColumn::project: paintFigure(*painter, rect, cells.project, Qt::AlignLeft, Qt::ElideMiddle); break;
    case WorkloadColumn::source: paintFigure(*painter, rect, cells.source, Qt::AlignLeft, Qt::ElideRight); break;
    case WorkloadColumn::memory: paintFigure(*painter, rect, cells.memory, Qt::AlignRight, Qt::ElideRight); break;
    case WorkloadColumn::cpu: paintFigure(*painter, rect, cells.cpu, Qt::AlignRight, Qt::ElideRight); break;
    case WorkloadColumn::procs: paintFigure(*painter, rect, cells.procs, Qt::AlignRight, Qt::ElideRight); break;
    case WorkloadColumn::core: paintCore(*painter, rect, cells); break;
    case WorkloadColumn::actions: paintActions(*painter, rect, cells); break;
    }
    // Uses the unpadded rectangle, so the lines of neighbouring cells meet and form one rule
    // across the row.
    painter->setPen(toQColor(palette::border));
    painter->drawLine(option.rect.topLeft(), option.rect.topRight());
    painter->restore();
}

void WorkloadCellDelegate::paintName(QPainter& painter, const QRectF& rect, const WorkloadCells& cells) const {
    const QFontMetricsF nameMetrics(nameFont());
    const QFontMetricsF captionMetrics(captionFont());
    // The name and caption lines, with 2 between them, are centred together in the cell's height.
    const double top = rect.top() + (rect.height() - nameMetrics.height() - 2 - captionMetrics.height()) / 2;
    const QRectF line(rect.left(), top, rect.width(), nameMetrics.height());

    // The name gives way last: it takes its room first, and the tags follow
    // at their own size as long as each fits whole after it.
    const QString name = nameMetrics.elidedText(QString::fromStdString(cells.row.name), Qt::ElideRight, line.width());
    painter.setFont(nameFont());
    painter.setPen(toQColor(palette::cream));
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, name);
    double x = line.left() + nameMetrics.horizontalAdvance(name);
    for (const NameTag& tag : cells.tags) {
        const QString text = uiString(tag.text);
        // The width must be known before drawing to decide whether the tag fits. A frozen tag has
        // 8 extra, 4 at each end of its pill. If the name ends at 100 and the text of such a tag
        // is 30 wide, the tag starts at 106 and needs the line to reach 144.
        const double width = tag.kind == NameTag::Kind::wakeLease
                                 ? 8
                                 : QFontMetricsF(tagFont(tag.kind)).horizontalAdvance(text) +
                                       (tag.kind == NameTag::Kind::frozen ? 8 : 0);
        x += 6;
        // The first tag that does not fit ends the loop, so a narrower one after it is not drawn
        // either. The order of the tags therefore decides which ones survive in a narrow column.
        if (x + width > line.right()) break;
        const QColor colour = toQColor(tag.colour);
        if (tag.kind == NameTag::Kind::wakeLease) {
            painter.drawPixmap(QPointF(x, line.center().y() - 4),
                               symbol(symbolName("sun.max.fill"), 8, colour, painter.device()->devicePixelRatioF()));
        } else {
            const QFontMetricsF metrics(tagFont(tag.kind));
            QRectF box(x, line.center().y() - metrics.height() / 2, width, metrics.height());
            if (tag.kind == NameTag::Kind::frozen) {
                // One pixel more above and below for the pill; half the resulting height as the
                // radius makes its ends full half circles.
                box.adjust(0, -1, 0, 1);
                painter.setPen(Qt::NoPen);
                painter.setBrush(toQColor(tag.colour, 0.15));
                painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
            }
            painter.setFont(tagFont(tag.kind));
            painter.setPen(colour);
            painter.drawText(box, Qt::AlignCenter, text);
        }
        x += width;
    }

    const QRectF captionLine(rect.left(), line.bottom() + 2, rect.width(), captionMetrics.height());
    painter.setFont(captionFont());
    painter.setPen(toQColor(palette::slate));
    painter.drawText(captionLine, Qt::AlignLeft | Qt::AlignVCenter,
                     captionMetrics.elidedText(QString::fromStdString(cells.caption), Qt::ElideMiddle,
                                               captionLine.width()));
}

// The side decides more than alignment: right-aligned cells use the figure font, left-aligned ones
// the caption font. The text, and the detail line if there is one, are centred as a block: lines
// of 14 and 11 with 1 between them take 26, so in an area 36 high the text starts 5 down.
void WorkloadCellDelegate::paintFigure(QPainter& painter, const QRectF& rect, const FigureCell& cell,
                                       Qt::Alignment side, Qt::TextElideMode elide) const {
    const bool figure = side == Qt::AlignRight;
    const QFont& font = figure ? figureFont() : captionFont();
    const QFontMetricsF metrics(font);
    const QFontMetricsF detailMetrics(detailFont());
    const double height = metrics.height() + (cell.detail ? 1 + detailMetrics.height() : 0);
    const QRectF text(rect.left(), rect.top() + (rect.height() - height) / 2, rect.width(), metrics.height());
    painter.setFont(font);
    painter.setPen(toQColor(cell.colour));
    painter.drawText(text, side | Qt::AlignVCenter,
                     metrics.elidedText(QString::fromStdString(cell.text), elide, rect.width()));
    if (!cell.detail) return;
    painter.setFont(detailFont());
    painter.setPen(toQColor(palette::slate));
    painter.drawText(QRectF(rect.left(), text.bottom() + 1, rect.width(), detailMetrics.height()),
                     side | Qt::AlignVCenter, QString::fromStdString(*cell.detail));
}

// Draws the badge first, then the parts cellParts reports, then the follows note where the row has
// one instead of its own controls.
void WorkloadCellDelegate::paintCore(QPainter& painter, const QRectF& rect, const WorkloadCells& cells) const {
    const CoreStack stack = coreStack(cells, rect);
    painter.setFont(badgeFont());
    painter.setPen(toQColor(cells.badge.colour));
    painter.drawText(stack.badge, Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(cells.badge.text));

    // Only the chip branch uses the environment, so it is looked up only for rows that have chips.
    const KitEnvironment environment = cells.chips.empty() ? KitEnvironment{} : environmentOf(painter);
    const qreal ratio = painter.device()->devicePixelRatioF();
    for (const CellPart& part : cellParts(cells, WorkloadColumn::core, rect)) {
        // Dimming is applied when the picture is drawn and is not part of its look, so enabled and
        // disabled controls share one cached picture.
        painter.setOpacity(part.enabled ? 1.0 : kDisabledOpacity);
        if (part.kind == CellPart::Kind::chip) {
            const RuleChip& chip = cells.chips[static_cast<std::size_t>(part.index)];
            const QString text = uiString(chip.text);
            const bool hover = hovered(cells, WorkloadColumn::core, part);
            // Whatever the paint function below uses has to be in this look. A value missing from
            // it would leave an old picture in use after that value changed.
            const PictureLook look{PictureLook::Kind::chip, text, chip.selected, hover, environment,
                                   part.rect.width(), part.rect.height(), ratio};
            painter.drawPixmap(part.rect.topLeft(),
                               picture(look, 0, [&](QPainter& into, const QRectF& rect) {
                                   paintChoiceChip(into, rect, text, chip.selected, hover, environment);
                               }));
        } else {
            // In this column a part that is not a chip is the menu, and cellParts reports one only
            // when cells.menu is set, so it can be dereferenced here.
            const QColor colour = toQColor(cells.menu->labelColour);
            const QRectF text = part.rect.adjusted(0, 0, -(kControlGap + kChevronPoints), 0);
            painter.setFont(menuFont());
            painter.setPen(colour);
            painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter,
                             QFontMetricsF(menuFont()).elidedText(menuLabelText(*cells.menu), Qt::ElideRight,
                                                                  text.width()));
            painter.drawPixmap(QPointF(part.rect.right() - kChevronPoints, part.rect.center().y() - kChevronPoints / 2),
                               symbol(symbolName("chevron.down"), static_cast<int>(kChevronPoints), colour, ratio));
        }
    }
    // The last part may have been disabled; without this the note below would be dimmed too.
    painter.setOpacity(1);
    if (cells.controls == RuleControls::followsNote) {
        painter.setFont(captionFont());
        painter.setPen(toQColor(palette::slate));
        painter.drawText(stack.controls, Qt::AlignRight | Qt::AlignVCenter,
                         QFontMetricsF(captionFont()).elidedText(QString::fromStdString(cells.followsNote),
                                                                 Qt::ElideRight, stack.controls.width()));
    }
}

// cells.actions is dereferenced only inside the loop, and cellParts returns nothing for a row
// without actions, so such a row needs no test of its own.
void WorkloadCellDelegate::paintActions(QPainter& painter, const QRectF& rect, const WorkloadCells& cells) const {
    static const ButtonLook look = buttonLook(ButtonRole::secondary);
    const KitEnvironment environment = environmentOf(painter);
    const double margin = shadowMargin(look, environment);
    const qreal ratio = painter.device()->devicePixelRatioF();
    for (const CellPart& part : cellParts(cells, WorkloadColumn::actions, rect)) {
        const QString title = uiString(pairButton(*cells.actions, part.index).title);
        // A disabled button gets no hover tint, even though the mouse is over its part.
        const bool hover = hovered(cells, WorkloadColumn::actions, part) && part.enabled;
        // The margin is not in the key. It depends only on the fixed button look and the
        // environment, and the environment is in the key, so equal keys mean equal margins.
        const PictureLook key{PictureLook::Kind::button, title, false, hover, environment,
                              part.rect.width(), part.rect.height(), ratio};
        const QPixmap& button = picture(key, margin, [&](QPainter& into, const QRectF& at) {
            paintLiquidButtonSurface(into, at, look.cornerRadius, look.tint, true, environment, nullptr);
            if (hover) {
                into.setPen(Qt::NoPen);
                into.setBrush(toQColor(palette::white, 0.06));
                into.drawRoundedRect(at, look.cornerRadius, look.cornerRadius);
            }
            into.setFont(uiFont(FontDesign::rounded, 11, look.weight));
            into.setPen(toQColor(look.label));
            into.drawText(at, Qt::AlignCenter, title);
        });
        painter.setOpacity(part.enabled ? 1.0 : kDisabledOpacity);
        // The picture is larger than the button by the margin on each side, so it is shifted back
        // by that much. With a margin of 7, a button at (100, 13) has its picture drawn at (93,
        // 6).
        painter.drawPixmap(part.rect.topLeft() - QPointF(margin, margin), button);
    }
    painter.setOpacity(1);
}

// The key is a text of everything that affects the pixmap, for example "symbol chevron.down 7
// 4294967295 2" for opaque white at ratio 2. As with picture, the reference points into the cache
// and should be used before another symbol is asked for.
const QPixmap& WorkloadCellDelegate::symbol(std::string_view name, int points, const QColor& colour,
                                            qreal ratio) const {
    const QString look = QStringLiteral("symbol %1 %2 %3 %4")
                             .arg(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())))
                             .arg(points)
                             .arg(colour.rgba())
                             .arg(ratio);
    if (const auto found = symbols_.constFind(look); found != symbols_.cend()) return *found;
    return *symbols_.insert(look, symbolPixmap(name, points, colour, ratio));
}

// On a hit `paint` is not called at all; on a miss it runs before this returns, so callers may
// capture locals by reference. The reference returned points into the hash, where a later
// insertion can move the entries, so draw the picture before asking for the next one.
const QPixmap& WorkloadCellDelegate::picture(const PictureLook& look, double margin,
                                             const std::function<void(QPainter&, const QRectF&)>& paint) const {
    if (const auto found = pictures_.constFind(look); found != pictures_.cend()) return *found;
    const qreal ratio = look.ratio;
    const QSizeF size(look.width, look.height);
    const QSizeF whole = size + QSizeF(2 * margin, 2 * margin);
    // Rounded up so a fractional size loses no edge. A button of 60 by 22 with a margin of 7 at
    // ratio 2 gets 148 by 72 device pixels.
    QPixmap pixmap(static_cast<int>(std::ceil(whole.width() * ratio)), static_cast<int>(std::ceil(whole.height() * ratio)));
    // Has to be set before painting starts: it lets `paint` work in the same logical coordinates
    // as the cell.
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's contents are undefined, and the margin and rounded corners must let the line
    // show through.
    pixmap.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the pixmap is copied into the cache.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        paint(painter, QRectF(QPointF(margin, margin), size));
    }
    return *pictures_.insert(look, pixmap);
}

// The part's kind need not be compared: a core cell holds either chips or one menu, and buttons
// sit in another column, so column and index are enough. A stored part of -1 matches nothing.
bool WorkloadCellDelegate::hovered(const WorkloadCells& cells, WorkloadColumn column, const CellPart& part) const {
    return hoverId_ == cells.row.id && hoverColumn_ == static_cast<int>(column) && hoverPart_ == part.index;
}

// Handles moves and releases only and leaves other events to the view. Qt sends moves without a
// pressed button only if the viewport tracks the mouse.
bool WorkloadCellDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) {
    const bool move = event->type() == QEvent::MouseMove;
    const bool release = event->type() == QEvent::MouseButtonRelease;
    if (!move && !release) return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const WorkloadCells& cells = model_.cells(index.row());
    const auto column = static_cast<WorkloadColumn>(index.column());
    const auto parts = cellPartsAt(cells, column, option.rect);
    // Points into the local parts vector, which therefore has to stay alive until the end of the
    // function.
    const CellPart* hit = nullptr;
    for (const CellPart& part : parts) {
        if (part.rect.contains(mouse->position())) hit = &part;
    }
    auto* viewport = const_cast<QWidget*>(option.widget);
    if (move) {
        // Off every control, the empty id and -1 stand for no hover.
        const std::string id = hit ? cells.row.id : std::string();
        const int part = hit ? hit->index : -1;
        if (id != hoverId_ || part != hoverPart_ || index.column() != hoverColumn_) {
            hoverId_ = id;
            hoverPart_ = part;
            hoverColumn_ = hit ? index.column() : -1;
            if (viewport) viewport->update();
        }
        // The hover update does not consume the move, so the view still handles it.
        return false;
    }
    if (mouse->button() != Qt::LeftButton || !hit || !hit->enabled) return false;
    // Nothing reads cells or hit once the callback has run. Keep it so: the callback may change
    // the model's rows, and cells is a reference into the model.
    switch (hit->kind) {
    case CellPart::Kind::chip: perform_(cells.chips[static_cast<std::size_t>(hit->index)].action); break;
    case CellPart::Kind::button: perform_(pairButton(*cells.actions, hit->index).action); break;
    case CellPart::Kind::menu: openRuleMenu(cells, hit->rect, viewport); break;
    }
    return true;
}

// Requires cells.menu to be set, which holds for a part of kind menu. popup returns at once, so
// the menu lives on the heap and deletes itself when closed; its parent deletes it if the parent
// goes first. The anchor is in the widget's coordinates, and its bottom left corner puts the menu
// just under the label.
void WorkloadCellDelegate::openRuleMenu(const WorkloadCells& cells, const QRectF& anchor, QWidget* viewport) {
    auto* menu = new QMenu(viewport);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fillWorkloadMenu(*menu, cells.menu->items, perform_);
    menu_ = menu;
    menu->popup(viewport ? viewport->mapToGlobal(anchor.bottomLeft().toPoint()) : QPoint());
}

QString WorkloadCellDelegate::partHelp(const WorkloadCells& cells, const CellPart& part) const {
    switch (part.kind) {
    case CellPart::Kind::chip: return uiString(cells.chips[static_cast<std::size_t>(part.index)].help);
    case CellPart::Kind::menu: return uiString(cells.menu->help);
    case CellPart::Kind::button: return uiString(pairButton(*cells.actions, part.index).help);
    }
    // The switch covers the whole enum, so this is reached only by a value outside it.
    return {};
}

// The help of the control under the mouse comes first. If there is none, or its text is empty, the
// name column falls back to the caption's help and the core column to the follows help or the
// badge's; the other columns then show nothing.
bool WorkloadCellDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || !index.isValid()) return false;
    const WorkloadCells& cells = model_.cells(index.row());
    const auto column = static_cast<WorkloadColumn>(index.column());
    QString help;
    for (const CellPart& part : cellPartsAt(cells, column, option.rect)) {
        if (part.rect.contains(event->pos())) help = partHelp(cells, part);
    }
    if (help.isEmpty()) {
        if (column == WorkloadColumn::name) {
            help = QString::fromStdString(cells.captionHelp);
        } else if (column == WorkloadColumn::core) {
            help = cells.controls == RuleControls::followsNote ? QString::fromStdString(cells.followsHelp)
                                                                : uiString(cells.badge.help);
        }
    }
    if (help.isEmpty()) {
        // Takes down a tip still showing from another cell. The event counts as handled, since
        // having nothing to show is an answer too.
        QToolTip::hideText();
        return true;
    }
    // With the cell's rectangle given, Qt hides the tip once the mouse leaves the cell.
    QToolTip::showText(event->globalPos(), plainToolTip(help), view->viewport(), option.rect);
    return true;
}

} // namespace qvn
