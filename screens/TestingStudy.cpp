// The testing screen's parts of the learning modes: the favourites' star, the review of the
// answers, and the progress of a ticket with hints.

#include "screens/Testing.h"

#include "core/Boxes.h"
#include "exam/Study.h"
#include "screens/ReviewWindow.h"
#include "ui/Skin.h"

#include <QCheckBox>
#include <QShortcut>

void TTestingForm::MakeFavouriteStar()
{
    // In free space of the row of buttons, between the car and «Ответить на вопрос», where no
    // picture or answer ever reaches; hidden until the study is given.
    favouriteBtn = new QPushButton(this);
    favouriteBtn->setObjectName(QStringLiteral("favouriteBtn"));
    favouriteBtn->setGeometry(262, 615, 180, 33);
    favouriteBtn->setCheckable(true);
    favouriteBtn->setCursor(Qt::PointingHandCursor);
    favouriteBtn->setFocusPolicy(Qt::TabFocus);
    favouriteBtn->setAccessibleName(QStringLiteral("Избранное"));
    favouriteBtn->setToolTip(QStringLiteral("Отметить вопрос, чтобы потом повторить его в режиме «Избранное» (Ctrl+D)"));
    favouriteBtn->hide();
    setTabOrder(settingComments, favouriteBtn);
    Controls::OnSignal(favouriteBtn, &QPushButton::clicked, this, m_boxes, [this] { favouriteBtnClick(); });
    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_D), this);
    Controls::OnSignal(shortcut, &QShortcut::activated, this, m_boxes, [this] { favouriteBtnClick(); });
}

void TTestingForm::SetStudy(TStudy *study)
{
    m_study = study;
    favouriteBtn->setVisible(study != nullptr);
    ShowFavourite();
}

void TTestingForm::ShowFavourite()
{
    if (!m_study)
        return;
    const qint32 question = m_run.QuestionIndexOnScreen();
    const bool marked = question >= 0 && m_study->IsFavourite(question);
    favouriteBtn->setEnabled(question >= 0);
    favouriteBtn->setChecked(marked);
    favouriteBtn->setText(marked ? QStringLiteral("★ В избранном") : QStringLiteral("☆ В избранное"));
    favouriteBtn->setAccessibleDescription(marked ? QStringLiteral("Вопрос отмечен; Ctrl+D снимает отметку")
                                                  : QStringLiteral("Ctrl+D отмечает вопрос"));
}

void TTestingForm::favouriteBtnClick()
{
    const qint32 question = m_run.QuestionIndexOnScreen();
    if (!m_study || question < 0 || m_run.Ended())
        return;
    if (!m_study->SetFavourite(question, !m_study->IsFavourite(question))) {
        if (const QString problem = m_study->TakeProblem(); !problem.isEmpty())
            m_boxes.ShowMessage(problem);
    }
    ShowFavourite();
}

void TTestingForm::ShowReview()
{
    TReviewWindow window(m_run.Bank(), m_folder, m_run.ReviewTitle, m_run.Review, this);
    window.exec();
}

void TTestingForm::ShowProgress(const TQuestionView &view)
{
    ShowStrip(view);
    processText->setText(view.ProcessText);
}
