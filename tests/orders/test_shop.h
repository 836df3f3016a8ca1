#pragma once
// The order-window and printing tests use the one test shop of tests/support, plus the print
// settings of a shop that prints its A4 form.
#include "app/shell/app_state.h"
#include "tests/support/test_shop.h"

namespace orders_test {

using TestShop = wf::test::TestShop;

// The print settings these tests start from: A4, ten form lines, 10 mm margins, the usual title.
inline void set_a4_print_settings(wf::AppState& st)
{
    wf::PrintSettings& ps = st.print_settings;
    ps.paper_type = 2;
    ps.form_line_count = 10;
    ps.margin_left = ps.margin_top = ps.margin_right = ps.margin_bottom = 100;
    ps.print_title = QStringLiteral("车辆维修结算单");
}

}  // namespace orders_test
