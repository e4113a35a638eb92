#include "app/frm_pindaro.h"

#include "app/app_context.h"

namespace pindaro {

FrmPindaro::FrmPindaro(AppContext& app) : app_(app) { setObjectName(QStringLiteral("frmPindaro")); }

}  // namespace pindaro
