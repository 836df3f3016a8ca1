#include "app/customers/gbk_length_limit.h"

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
    if (gbk_length(input) <= limit) return Acceptable;
    // The characters just inserted end at the caret: drop them from their end until it fits.
    while (pos > 0 && gbk_length(input) > limit) {
        int n = 1;
        if (pos >= 2 && input.at(pos - 1).isLowSurrogate() && input.at(pos - 2).isHighSurrogate())
            n = 2;
        input.remove(pos - n, n);
        pos -= n;
    }
    return gbk_length(input) <= limit ? Acceptable : Invalid;
}

void limit_gbk_length(QLineEdit* edit, int max_bytes)
{
    edit->setValidator(new GbkLengthValidator(edit, max_bytes));
}

}  // namespace wf
