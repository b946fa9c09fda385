/*
 * Builds the card once, with a body chosen by the request's challenge, and from then on changes
 * only texts and states. Typing writes into model_ and calls refresh(), which derives the submit
 * button, the countdown and the error line from the model and the clock. For a wait,
 * scheduleTick() posts itself again on the executor until the model says the wait is over.
 * Submitting can end the view from inside the model's call, and a posted tick can outlive it, so
 * both check lifetime_ before touching a member again.
 */
#include "QuorvaneApp/Views/Challenge/ChallengeView.hpp"

#include "QuorvaneApp/Views/Kit/Fonts.hpp"
#include "QuorvaneApp/Views/Kit/PlainText.hpp"
#include "QuorvaneApp/State/Kit/Palette.hpp"
#include "QuorvaneApp/Views/Kit/Symbols.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "QuorvaneApp/Views/Kit/KitButton.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"
#include "QuorvaneApp/Views/Kit/KitText.hpp"
#include "QuorvaneApp/Views/Settings/StepSheet.hpp"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace qvn {
namespace {

// Also enters the width left for the app's name in header(), so the two change together.
constexpr int kIconSide = 44;
constexpr int kPlaceholderPoints = 28;

// The request's icon stretched over the box, or the placeholder symbol when
// there is none or Qt cannot read it.
QLabel* iconBox(const ChallengePresenting::Request& request) {
    auto* box = new QLabel;
    box->setObjectName("appIcon");
    box->setFixedSize(kIconSide, kIconSide);
    box->setAlignment(Qt::AlignCenter);
    const QPixmap icon = request.icon ? QPixmap(QString::fromStdString(request.icon->string())) : QPixmap();
    if (icon.isNull()) {
        box->setPixmap(symbolPixmap(ChallengeViewModel::placeholderSymbol(), kPlaceholderPoints, toQColor(palette::slate)));
    } else {
        box->setPixmap(icon.scaled(kIconSide, kIconSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    return box;
}

// The rounded-border field look on the card's dark surface.
QString fieldStyle(const char* type) {
    // The type fills %1 and the colours %2 to %4. QColor::name() writes #rrggbb, so an alpha value
    // in a palette colour would not reach the style sheet.
    return QString("%1 { color: %2; background: %3; border: 1px solid %4; border-radius: 6px; padding: 4px 6px; }")
        .arg(type, toQColor(palette::cream).name(), toQColor(palette::surface).name(), toQColor(palette::border).name());
}

// Qt reports the main key as Key_Return and the keypad's as Key_Enter; both have to be caught.
bool isReturn(const QKeyEvent& event) { return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter; }

// A math answer: Return does nothing here, not even reach the panel.
class AnswerField final : public QLineEdit {
public:
    AnswerField() { setStyleSheet(fieldStyle("QLineEdit")); }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (isReturn(*event)) return event->accept();
        QLineEdit::keyPressEvent(event);
    }
};

// The typed passage: wraps, grows from two to four lines, and takes no
// Return, so the passage stays one line as it is shown.
class PassageField final : public QPlainTextEdit {
public:
    PassageField() {
        setStyleSheet(fieldStyle("QPlainTextEdit"));
        // Tab moves on to the next control instead of typing a tab character into the passage.
        setTabChangesFocus(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        connect(this, &QPlainTextEdit::textChanged, this, [this] { fitLines(); });
        fitLines();
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (isReturn(*event)) return event->accept();
        QPlainTextEdit::keyPressEvent(event);
    }
    // A new width wraps the text differently and so changes the number of lines, even though the
    // text is the same.
    void resizeEvent(QResizeEvent* event) override {
        QPlainTextEdit::resizeEvent(event);
        fitLines();
    }

private:
    void fitLines() {
        // A QPlainTextEdit's document gives its height in lines, not pixels. One line is raised to
        // 2 and six are cut to 4, after which the scroll bar takes over.
        const double lines = std::clamp(document()->size().height(), 2.0, 4.0);
        const int frame = contentsMargins().top() + contentsMargins().bottom() +
                          static_cast<int>(2 * document()->documentMargin());
        // Three lines at a spacing of 16 give 48 pixels, to which the margins and 8 more are
        // added. Rounding up keeps a fractional spacing from cutting into the last line.
        const int height = static_cast<int>(std::ceil(lines * fontMetrics().lineSpacing())) + frame + 8;
        // setFixedHeight() leads back here through resizeEvent(); the comparison ends that loop
        // once the height is settled.
        if (height != this->height()) setFixedHeight(height);
    }
};

} // namespace

ChallengeView::ChallengeView(ChallengeViewModel model, MainExecutor& executor, std::function<double()> now,
                             QWidget* parent)
    : QWidget(parent), model_(std::move(model)), executor_(executor), now_(std::move(now)) {
    setObjectName("challengeView");
    setFixedWidth(kWidth);
    // The card holds the focus when it opens, so no field takes it; Tab
    // never comes back to it, since it shows no mark of the focus.
    setFocusPolicy(Qt::NoFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kSpacing);
    column->addWidget(header());
    auto* divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setStyleSheet(QString("background: %1").arg(toQColor(palette::border).name()));
    column->addWidget(divider);
    QLabel* instruction = sheetLabel(uiString(model_.instruction()), 12, 500, palette::cream, true);
    instruction->setObjectName("instruction");
    column->addWidget(instruction);
    column->addWidget(body());
    error_ = sheetLabel(QString(), 11, 500, palette::orange, true);
    error_->setObjectName("error");
    // A hidden widget takes no room in the layout, so the card has no gap here until there is an
    // error.
    error_->hide();
    column->addWidget(error_);
    column->addWidget(buttonRow());
    QLabel* footnote = sheetLabel(uiString(ChallengeViewModel::footnote()), 9, 400, palette::slate, true);
    footnote->setObjectName("footnote");
    column->addWidget(footnote);
    column->addStretch();
    // This has to follow the builders above: refresh() uses submit_ and error_ without a null
    // check, and it gives the button and the countdown their first texts.
    refresh();
    // Only a wait changes with time alone; the other challenges refresh on typing and on submit.
    if (model_.request().challenge == FocusChallenge::wait) scheduleTick();
}

QWidget* ChallengeView::header() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(iconBox(model_.request()), 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    QLabel* name = sheetLabel(QString(), 16, 600, palette::cream);
    name->setObjectName("appName");
    // One line: a long name is cut short with an ellipsis.
    const int nameWidth = kWidth - 2 * kPadding - kIconSide - 12;
    // nameWidth is 440 - 2 * 22 - 44 - 12 = 340, the last 12 being the layout's spacing between
    // icon and titles. The text is measured in the label's own font and cut once, which is enough
    // because the card's width is fixed; the tooltip keeps the full name.
    name->setText(name->fontMetrics().elidedText(uiString(model_.appName()), Qt::ElideRight, nameWidth));
    name->setToolTip(uiString(model_.appName()));
    name->setMaximumWidth(nameWidth);
    titles->addWidget(name);
    QLabel* subtitle = sheetLabel(uiString(model_.subtitle()), 10, 400, palette::slate);
    subtitle->setObjectName("subtitle");
    titles->addWidget(subtitle);
    layout->addLayout(titles, 1);
    return row;
}

QWidget* ChallengeView::body() {
    switch (model_.request().challenge) {
    case FocusChallenge::math: return mathBody();
    case FocusChallenge::wait: return waitBody();
    case FocusChallenge::type: return typingBody();
    }
    // Reached for a value that none of the cases takes. The caller adds the result to its column,
    // so it gets an empty widget rather than null.
    return new QWidget;
}

QWidget* ChallengeView::mathBody() {
    auto* rows = new QWidget;
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const std::vector<UIText> labels = model_.mathLabels();
    for (std::size_t index = 0; index < labels.size(); ++index) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        QLabel* problem = sheetLabel(uiString(labels[index]), 15, 600, palette::cream);
        // Digits of equal width, together with the fixed label width and right alignment, line the
        // problems up from row to row.
        problem->setFont(uiFont(FontDesign::monospacedDigits, 15, 600));
        problem->setFixedWidth(96);
        problem->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(problem);
        auto* field = new AnswerField;
        field->setFixedWidth(84);
        field->setPlaceholderText(uiString(ChallengeViewModel::answerPlaceholder()));
        // The index is captured by value and ties the field to its problem: the field beside
        // labels[1] sets answer 1. Each edit is passed on, half-typed numbers included, so the
        // model has to take any text.
        connect(field, &QLineEdit::textChanged, this, [this, index](const QString& text) {
            model_.setAnswer(index, text.toStdString());
            refresh();
        });
        // Kept in creation order, which is the order of the labels; the widgets themselves belong
        // to the card.
        answerFields_.push_back(field);
        row->addWidget(field);
        row->addStretch();
        column->addLayout(row);
    }
    return rows;
}

QWidget* ChallengeView::waitBody() {
    // Coloured through its palette, which the kit's setTextColour changes.
    waitText_ = kitLabel(QString(), FontDesign::monospacedDigits, 22, 600, palette::slate);
    // Setting waitText_ is also what tells refresh() that there is a countdown to update; it stays
    // null for the other challenges.
    waitText_->setObjectName("waitText");
    return waitText_;
}

QWidget* ChallengeView::typingBody() {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QLabel* passage = sheetLabel(uiString(ChallengeViewModel::passage()), 13, 500, palette::cream, true);
    passage->setObjectName("passage");
    // setStyleSheet() replaces any earlier sheet on the label, so the text colour is given again
    // along with the background.
    passage->setStyleSheet(QString("color: %1; background: %2; border-radius: 8px; padding: 10px;")
                               .arg(toQColor(palette::cream).name(), toQColor(palette::surface).name()));
    column->addWidget(passage);
    auto* field = new PassageField;
    field->setPlaceholderText(uiString(ChallengeViewModel::typingPlaceholder()));
    // The whole text is handed over on each change, so the model never has to follow single edits,
    // pastes or deletions.
    connect(field, &QPlainTextEdit::textChanged, this, [this, field] {
        model_.setTyped(field->toPlainText().toStdString());
        refresh();
    });
    typingField_ = field;
    column->addWidget(field);
    return body;
}

QWidget* ChallengeView::buttonRow() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    giveUp_ = new KitButton(ButtonRole::secondary, uiString(ChallengeViewModel::giveUpLabel()));
    giveUp_->setObjectName("giveUp");
    // Created without a title, because refresh() sets it and may change it as time passes.
    submit_ = new KitButton(ButtonRole::primary, QString());
    submit_->setObjectName("submit");
    layout->addWidget(giveUp_);
    layout->addStretch();
    layout->addWidget(submit_);
    // Nothing of the view is touched after giveUp(), so this handler needs no lifetime check.
    connect(giveUp_, &QAbstractButton::clicked, this, [this] { model_.giveUp(); });
    connect(submit_, &QAbstractButton::clicked, this, [this] {
        // A pass closes the panel and ends this view with it.
        const auto self = lifetime_.ref(*this);
        // If the view is still there afterwards, the refresh shows what the model changed, such as
        // a new error.
        model_.submit(now_());
        if (self.lock()) refresh();
    });
    return row;
}

void ChallengeView::refresh() {
    // One reading of the clock serves the whole update, so the button and the countdown cannot
    // disagree about whether the wait is over.
    const double now = now_();
    submit_->setText(menuText(uiString(model_.submitLabel(now))));
    submit_->setEnabled(model_.submitEnabled(now));
    // The new title can need another width, and the layout has to be told to ask for the size
    // again.
    submit_->updateGeometry();
    if (waitText_) {
        waitText_->setText(uiString(model_.waitText(now)));
        setTextColour(*waitText_, model_.waitIsOver(now) ? palette::teal : palette::slate);
    }
    error_->setVisible(model_.error().has_value());
    if (model_.error()) error_->setText(QString::fromStdString(*model_.error()));
}

void ChallengeView::scheduleTick() {
    // The delay is worked out from the clock for each beat, so a late tick does not push the
    // following ones back. Rounding up keeps the timer from firing just before the beat: in whole
    // milliseconds, 0.2504 s would become 251 ms.
    const auto delay = std::chrono::duration<double>(model_.untilNextTick(now_()));
    // The task holds a reference it must lock rather than `this`, since the card may be gone when
    // the executor runs it.
    executor_.postAfter(std::chrono::ceil<Duration>(delay), [self = lifetime_.ref(*this)] {
        const auto view = self.lock();
        if (!view) return;
        view->refresh();
        // Posting only from here and from the constructor keeps a single chain of ticks, which
        // stops when the wait is over.
        if (!view->model_.waitIsOver(view->now_())) view->scheduleTick();
    });
}

void ChallengeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The inset keeps the border inside the widget. ChallengePanel cuts its mask with the same
    // kCornerRadius, so card and window share their corners.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
    painter.fillPath(card, toQColor(palette::background));
    painter.setPen(QPen(toQColor(palette::border), 1));
    painter.drawPath(card);
}

} // namespace qvn
