#pragma once
// The challenge card: the app's icon and name, the challenge's instruction,
// its math fields, countdown or passage, the error line, "Give up" and the
// submit button. It binds a ChallengeViewModel, which decides every text and
// check; the countdown refreshes on the model's beat on the main executor,
// so it goes on from the wait's start however often the panel is raised.
// Nothing animates, and no field takes the keyboard focus by itself.

#include "QuorvaneApp/State/Focus/ChallengeViewModel.hpp"
#include "QVNCore/Async/Lifetime.hpp"
#include "QVNCore/Async/MainExecutor.hpp"

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace qvn {

class KitButton;

class ChallengeView final : public QWidget {
public:
    static constexpr int kWidth = 440;
    static constexpr int kPadding = 22;
    static constexpr int kSpacing = 16;
    static constexpr double kCornerRadius = 14;

    // `now` reads seconds since 1970 on the clock the request's wait began on.
    ChallengeView(ChallengeViewModel model, MainExecutor& executor, std::function<double()> now,
                  QWidget* parent = nullptr);

    const ChallengeViewModel& model() const { return model_; }
    // The answer fields in problem order.
    const std::vector<QLineEdit*>& answerFields() const { return answerFields_; }
    QPlainTextEdit* typingField() const { return typingField_; }
    KitButton& submitButton() const { return *submit_; }
    KitButton& giveUpButton() const { return *giveUp_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* header();
    QWidget* body();
    QWidget* mathBody();
    QWidget* waitBody();
    QWidget* typingBody();
    QWidget* buttonRow();
    // Texts and states that follow the answers and the clock.
    void refresh();
    void scheduleTick();

    ChallengeViewModel model_;
    MainExecutor& executor_;
    std::function<double()> now_;
    std::vector<QLineEdit*> answerFields_;
    QPlainTextEdit* typingField_ = nullptr;
    QLabel* waitText_ = nullptr;
    QLabel* error_ = nullptr;
    KitButton* giveUp_ = nullptr;
    KitButton* submit_ = nullptr;
    Lifetime lifetime_;
};

} // namespace qvn
