/*
 * Serves a page that shows which chunks around a chosen point spawn slimes. The handler supplies
 * the player's name and the world seed, which travels in the body's data-seed attribute; the
 * script reads it there and redraws a 17 by 17 grid, 8 chunks to each side of the centre. It uses
 * BigInt because the products must wrap at 32 and 64 bits as Java integers do, and repeats the
 * first nextInt(10) of java.util.Random: a result of 0 marks a slime chunk.
 */
#include "Areas.h"

#include "../Context.h"

namespace {

// The finder runs in the page itself: the bearer header reaches only the first
// request, so searching must not need another one.
const char *finderScript = R"js(
const seed = BigInt(document.body.dataset.seed);
const mask48 = (1n << 48n) - 1n;
const i32 = v => BigInt.asIntN(32, v);
function isSlimeChunk(x, z) {
  const X = BigInt(x), Z = BigInt(z);
  const mixed = BigInt.asIntN(64, seed + i32(X * X * 0x4c1906n) + i32(X * 0x5ac0dbn)
      + i32(Z * Z) * 0x4307a7n + i32(Z * 0x5f24fn)) ^ 0x3ad8025fn;
  let r = (mixed ^ 0x5DEECE66Dn) & mask48;
  for (;;) {
    r = (r * 0x5DEECE66Dn + 0xBn) & mask48;
    const bits = Number(r >> 17n);
    const value = bits % 10;
    if (bits - value + 9 < 2 ** 31) return value === 0;
  }
}
function draw() {
  const cx = parseInt(document.getElementById('cx').value, 10) || 0;
  const cz = parseInt(document.getElementById('cz').value, 10) || 0;
  const grid = document.getElementById('grid');
  grid.textContent = '';
  for (let dz = -8; dz <= 8; ++dz) {
    const row = grid.insertRow();
    for (let dx = -8; dx <= 8; ++dx) {
      const cell = row.insertCell();
      if (isSlimeChunk(cx + dx, cz + dz)) cell.classList.add('s');
      if (dx === 0 && dz === 0) cell.classList.add('c');
      cell.title = (cx + dx) + ', ' + (cz + dz);
    }
  }
}
document.getElementById('search').addEventListener('submit', e => { e.preventDefault(); draw(); });
draw();
)js";

void slimePage(Context &ctx)
{
    std::string player = "未連携のプレイヤー";
    {
        // 'main' sorts before 'sub', so the main account's name is used when both are linked.
        auto st =
            ctx.db.prepare("SELECT mc_name FROM minecraft_links WHERE account_id = ? ORDER BY account_type");
        st.bind(1, ctx.accountId);
        if (st.step())
            player = st.text(0);
    }
    // The script passes this text to BigInt, which throws on anything that is not an integer, so
    // the fallback has to be a number too.
    std::string seed = "0";
    {
        auto st = ctx.db.prepare("SELECT value FROM meta WHERE key = 'world_seed'");
        if (st.step())
            seed = st.text(0);
    }
    // The script comes last in the body because it looks up the form and draws at once, so the
    // elements must already exist. It is inserted unescaped, as script content is not
    // entity-decoded.
    const std::string page =
        std::string("<!DOCTYPE html><html lang=\"ja\"><head><meta charset=\"utf-8\">")
        + "<meta name=\"viewport\" content=\"width=device-width\"><title>スライムチャンク</title>"
        + "<style>body{font-family:sans-serif;margin:1em}table{border-collapse:collapse}"
          "td{width:18px;height:18px;border:1px solid #ccc}td.s{background:#7cc576}td.c{outline:2px solid "
          "#d33}</style>"
        + "</head><body data-seed=\"" + htmlEscape(seed) + "\">" + "<p id=\"player\">" + htmlEscape(player)
        + " さんのスライムチャンク</p>"
        + "<form id=\"search\">X <input id=\"cx\" size=\"7\" value=\"0\"> Z <input id=\"cz\" size=\"7\" "
          "value=\"0\">"
          " <button>検索</button></form><table "
          "id=\"grid\"></table><p>緑のマスがスライムチャンクです（チャンク座標）。</p>"
        + "<script>" + finderScript + "</script></body></html>";
    ctx.html(200, page);
}

} // namespace

void addSlimeRoutes(Router &router)
{
    router.add("GET", "/slime.php", Access::Account, slimePage, ErrorStyle::Html);
}
