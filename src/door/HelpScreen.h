#pragma once

namespace corvanto {

/// Shows the sixteen help texts through ShowLocal.
void ShowHelpScreen();

}  // namespace corvanto
