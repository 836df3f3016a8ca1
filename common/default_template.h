#pragma once
// The print template that ships with the program: the build writes it as muban.db into the run
// directory, and the designer's "载入默认模板" restores it. It is kept here as source so that a
// change to the shop's default form is an ordinary, readable code change.
//
// The form (A4 portrait, 12 columns, 0.1 mm units):
//   row 1       reserved (1,1) | "$打印表头" over columns 2-10 | QR picture (1,11) over 11-12
//   rows 2-5    customer and vehicle: label | value pairs, the order remark over a whole row
//   row 6       headings of the charge lines
//   row 7       the charge-line row: line number, "$收费项目" 2-4, "$规格型号" 5-6, "$数量" 7,
//               "$单位" 8, "$单价" 9, "$金额" 10-11, "$项目备注" 12 (the merges printing gives
//               to every further line row)
//   row 8       "$合计金额大写" and "$合计金额"
//   rows 9-11   "$公司名称", "$地址电话", "$业务范围"
//   row 12      the customer's signature
//   row 13      footer: columns 1, 4 and 6 take 开单, 打印时间 and 服务单号 when printing
// Rows 1-6 are the fixed rows: a long order repeats them at the top of every page, which is
// numbered "第 n 页" at the bottom centre. Table lines print around every cell
// (print_grid_lines), so the line rows that printing adds are ruled like the rest of the form.
#include "common/grid_snapshot.h"

namespace wf {

GridSnapshot default_template();

// Rows of the default template (1-based, as printing counts them), for tests and tools.
namespace default_template_rows {
constexpr int kTitle = 1;
constexpr int kLineHeadings = 6;
constexpr int kChargeLine = 7;
constexpr int kTotals = 8;
constexpr int kCompany = 9;
constexpr int kFooter = 13;
constexpr int kRowCount = 13;
constexpr int kColumnCount = 12;
}  // namespace default_template_rows

}  // namespace wf
