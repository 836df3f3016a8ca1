#include "app/widgets/gbk_length_limit.h"

#include "platform/text/text.h"

#include <QLineEdit>

namespace wf {

GbkLengthValidator::GbkLengthValidator(QLineEdit* edit, int max_bytes)
    : QValidator(edit), edit_(edit), max_bytes_(max_bytes), last_bytes_(gbk_length(edit->text()))
{
    connect(edit, &QLineEdit::textChanged, this,
            [this](const QString& text) { last_bytes_ = gbk_length(text); });
}

QValidator::State GbkLengthValidator::validate(QString& input, int& pos) const
{
    // setText and a full undo leave the box unmodified: the program's text is taken as it is.
    if (!edit_->isModified()) return Acceptable;
    const int limit = std::max(max_bytes_, last_bytes_);
    const int excess = gbk_length(input) - limit;
    if (excess <= 0) return Acceptable;
    // The characters just inserted end at the caret: what does not fit is cut from their end,
    // in one piece.
    const int n = gbk_units_to_drop(input, pos, excess);
    input.remove(pos - n, n);
    pos -= n;
    return gbk_length(input) <= limit ? Acceptable : Invalid;
}

void limit_gbk_length(QLineEdit* edit, int max_bytes)
{
    edit->setValidator(new GbkLengthValidator(edit, max_bytes));
}

}  // namespace wf
