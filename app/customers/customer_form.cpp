/*
 * Helpers over the seven customer boxes that a window hands in, used by the customer windows; no
 * state is kept between calls.
 */
#include "app/customers/customer_form.h"

#include "app/customers/customer_query.h"
#include "platform/text/text.h"
#include "platform/ui/dialogs.h"
#include "app/widgets/gbk_length_limit.h"

#include <QLineEdit>

namespace wf {

Customer read_customer_boxes(const CustomerBoxes& boxes)
{
    Customer c;
    c.khmc = boxes.khmc->text();
    c.qcxh = boxes.qcxh->text();
    c.VIN = boxes.VIN->text();
    c.fdjhm = boxes.fdjhm->text();
    c.bz = boxes.bz->text();
    c.zsxm = boxes.zsxm->text();
    c.lxdh = boxes.lxdh->text();
    return c;
}

void show_customer_boxes(const CustomerBoxes& boxes, const Customer& c)
{
    boxes.khmc->setText(c.khmc);
    boxes.qcxh->setText(c.qcxh);
    boxes.VIN->setText(c.VIN);
    boxes.fdjhm->setText(c.fdjhm);
    boxes.bz->setText(c.bz);
    boxes.zsxm->setText(c.zsxm);
    boxes.lxdh->setText(c.lxdh);
}

void limit_customer_boxes(const CustomerBoxes& boxes, int model_bytes)
{
    // The limit counts GBK bytes, so a plate of 15 bytes holds at most 7 Chinese characters.
    limit_gbk_length(boxes.khmc, 15);
    limit_gbk_length(boxes.VIN, 50);
    limit_gbk_length(boxes.qcxh, model_bytes);
    limit_gbk_length(boxes.fdjhm, 50);
    limit_gbk_length(boxes.zsxm, 50);
    limit_gbk_length(boxes.lxdh, 50);
    limit_gbk_length(boxes.bz, 50);
}

bool check_plate_given(QWidget* window, const CustomerBoxes& boxes)
{
    // A plate typed only as spaces therefore counts as missing.
    if (!without_spaces(boxes.khmc->text()).isEmpty()) return true;
    show_message(window, QStringLiteral("车牌号码不能为空"), QStringLiteral("错误"), Icon::error);
    return false;
}

bool load_customer_boxes(QWidget* window, RecordSet& rs, const QString& sql, int id,
                         const CustomerBoxes& boxes)
{
    Customer c;
    // The boxes are written only after the read has returned, so a failed read never leaves some
    // of them changed.
    if (!read_customer(rs, sql, id, &c)) {
        show_message(window, with_cause(QStringLiteral("查询客户信息出错！"), rs.failure_cause()),
                     QStringLiteral("错误"), Icon::information);
        return false;
    }
    show_customer_boxes(boxes, c);
    return true;
}

}  // namespace wf
