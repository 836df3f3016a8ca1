#pragma once
// "At most N bytes" for an edit box, counted in GBK bytes (a Chinese character counts 2), where
// QLineEdit::maxLength counts characters. Like the limit of a Windows edit box it binds only
// what the user types, pastes or drops: what does not fit is cut off the end of the inserted
// text, once, however long the paste. A text that the program puts in the box is kept whole,
// so a longer stored value is shown and saved unchanged, and may be shortened but not lengthened.
#include <QValidator>

class QLineEdit;

namespace wf {

class GbkLengthValidator : public QValidator {
    Q_OBJECT
public:
    GbkLengthValidator(QLineEdit* edit, int max_bytes);
    State validate(QString& input, int& pos) const override;
    int max_bytes() const { return max_bytes_; }

private:
    QLineEdit* edit_;
    int max_bytes_;
    int last_bytes_ = 0;  // length of the text before the change being validated
};

// Installs the limit on the box (the validator is the box's child).
void limit_gbk_length(QLineEdit* edit, int max_bytes);

}  // namespace wf
