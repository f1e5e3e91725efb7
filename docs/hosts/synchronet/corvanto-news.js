// mods/corvanto-news.js: the news bulletins as written. bbs.menu() picks
// text/menu/NEWS.ANS for ANSI callers and NEWS.ASC for the others;
// P_NOATCODES keeps an article's @ codes as text.
require("sbbsdefs.js", "P_NOATCODES");
bbs.menu("news", P_NOATCODES);
console.pause();
