// The one style text of the two full-screen screens (the viewer and the signing screen). It is
// built from the design tokens once and inserted at the top of each screen's root; every class
// carries the prefix `zlt-` so it cannot reach the shell's own screens.
import { bandGradient, DESKTOP_COLOURS, type Colours } from "../theme/design_tokens";

function rootProperties(c: Colours): string {
  const properties: Array<[string, string]> = [
    ["--blue", c.primary],
    ["--blue-edge", c.primaryEdge],
    ["--blue-deep", c.bandDeep],
    ["--blue-top", c.bandTop],
    ["--ink", c.ink],
    ["--text", c.body],
    ["--mute", c.mute],
    ["--line", c.divider],
    ["--paper", c.paper],
    ["--edge", c.controlEdge],
    ["--page-edge", c.pageEdge],
    ["--band", bandGradient(c)],
  ];
  return properties.map(([name, value]) => `${name}:${value};`).join("");
}

export function buildScreenStyleSheet(colours: Colours = DESKTOP_COLOURS): string {
  return `
.zlt-sign-root,.zlt-viewer-root{${rootProperties(colours)}
height:100%;min-height:680px;display:flex;flex-direction:column;background:var(--paper);color:var(--text);
font-family:var(--font, Overpass, Carlito, Calibri, "Segoe UI", sans-serif);font-variant-numeric:tabular-nums;}
.zlt-sign-root *,.zlt-viewer-root *{box-sizing:border-box;}
.zlt-sign-root button,.zlt-viewer-root button,.zlt-sign-root input,.zlt-viewer-root input,.zlt-viewer-root select{font:inherit;}
.zlt-sign-root button,.zlt-viewer-root button{cursor:pointer;}
.zlt-sign-root :focus-visible,.zlt-viewer-root :focus-visible{outline:3px solid var(--blue-deep);outline-offset:2px;}
.zlt-topbar{display:flex;flex:none;align-items:center;gap:18px;height:56px;padding:0 24px;color:#fff;background:var(--band);}
.zlt-topbar :focus-visible{outline-color:#fff;}
.zlt-back{display:inline-flex;align-items:center;gap:6px;height:36px;padding:0 12px;border:0;border-radius:6px;
font-size:14px;font-weight:600;color:#fff;background:rgba(255,255,255,0.12);}
.zlt-brand{display:flex;align-items:center;gap:10px;font-size:19px;font-weight:800;letter-spacing:-0.3px;}
.zlt-docmeta{display:flex;flex-direction:column;min-width:0;max-width:440px;padding-left:18px;border-left:1px solid rgba(255,255,255,0.28);}
.zlt-docmeta .t{font-size:14.5px;font-weight:700;white-space:nowrap;overflow:hidden;text-overflow:ellipsis;}
.zlt-docmeta .s{font-size:12px;color:#E8F1FF;white-space:nowrap;overflow:hidden;text-overflow:ellipsis;}
.zlt-sp{flex:1;}
.zlt-quiet-top{display:inline-flex;align-items:center;gap:6px;height:36px;padding:0 14px;border:0;border-radius:6px;
font-size:13.5px;font-weight:600;color:#fff;background:rgba(255,255,255,0.12);}
.zlt-lang-pill{display:inline-flex;border-radius:18px;background:rgba(255,255,255,0.12);padding:2px;}
.zlt-lang-pill button{height:28px;padding:0 10px;border:0;border-radius:14px;background:transparent;color:#fff;font-size:12px;font-weight:700;}
.zlt-lang-pill button[aria-pressed="true"]{background:#fff;color:var(--blue);}
.zlt-syncbtn{position:relative;display:inline-flex;align-items:center;justify-content:center;flex:none;width:36px;height:36px;
border:0;border-radius:50%;color:#fff;background:rgba(255,255,255,0.14);}
.zlt-syncbtn .dot{position:absolute;top:0;right:0;width:11px;height:11px;border-radius:50%;background:#34D399;box-shadow:0 0 0 2px #0047A6;}
.zlt-three-pane{display:grid;flex:1;min-height:0;grid-template-columns:128px minmax(0,1fr) 380px;}
.zlt-rail{display:flex;flex-direction:column;align-items:center;gap:14px;padding:18px 0;overflow-y:auto;background:#fff;border-right:1px solid var(--line);}
.zlt-thumb{display:flex;flex-direction:column;align-items:center;gap:6px;padding:6px;border:0;border-radius:4px;background:transparent;
font-size:12px;font-weight:600;color:var(--mute);}
.zlt-thumb canvas,.zlt-thumb .nopage{width:76px;box-shadow:0 0 0 1px var(--page-edge);}
.zlt-thumb[aria-current="true"]{outline:2px solid var(--blue);color:var(--ink);font-weight:700;background:var(--paper);}
.zlt-thumb .num{display:inline-flex;align-items:center;gap:5px;}
.zlt-thumb .dot{width:6px;height:6px;border-radius:50%;background:var(--blue);}
.zlt-stage{display:flex;flex-direction:column;align-items:center;min-width:0;padding:24px 32px;overflow:auto;background:var(--paper);}
.zlt-sheet-wrap{position:relative;flex:none;}
.zlt-sheet{position:relative;flex:none;overflow:hidden;background:#fff;box-shadow:0 0 0 1px var(--page-edge),0 6px 18px rgba(34,37,63,0.12);
user-select:none;-webkit-user-select:none;}
.zlt-sheet > canvas,.zlt-sheet > .nopage{position:absolute;left:0;top:0;border:0;}
.zlt-pgchip{position:absolute;right:10px;bottom:10px;padding:3px 8px;border-radius:4px;font-size:12px;font-weight:600;color:#fff;
background:rgba(34,37,63,0.82);pointer-events:none;}
.zlt-placed{position:absolute;border:2px solid var(--blue);border-radius:3px;background:rgba(0,97,212,0.05);cursor:move;touch-action:none;}
.zlt-placed.is-selected{box-shadow:0 0 0 2px rgba(0,97,212,0.24);}
.zlt-placed.baked{border:0;background:transparent;pointer-events:none;}
.zlt-placed .tag{position:absolute;left:-2px;bottom:100%;margin-bottom:2px;padding:1px 6px;border-radius:3px;white-space:nowrap;
font-size:12px;font-weight:700;color:#fff;background:var(--blue);}
.zlt-placed .del{position:absolute;right:-2px;bottom:100%;margin-bottom:2px;height:24px;padding:0 8px;border:1px solid var(--edge);
border-radius:4px;font-size:12px;font-weight:600;color:var(--ink);background:#fff;}
.zlt-placed .grip{position:absolute;right:-7px;bottom:-7px;width:14px;height:14px;border:2px solid #fff;background:var(--blue);cursor:nwse-resize;touch-action:none;}
.zlt-placed .body{position:absolute;overflow:hidden;}
.zlt-placed .body img{display:block;width:100%;height:100%;object-fit:contain;}
.zlt-placed .body svg{display:block;}
.zlt-placed .txt{display:block;padding:0 6px;white-space:nowrap;overflow:hidden;}
.zlt-panel{display:flex;flex-direction:column;min-height:0;padding:20px 24px 0;overflow-y:auto;background:#fff;border-left:1px solid var(--line);}
.zlt-sec-head{display:flex;align-items:center;justify-content:space-between;gap:10px;}
.zlt-sec-head h2{margin:0;font-size:14.5px;font-weight:700;color:var(--ink);}
.zlt-sec-head .n{font-size:13px;color:var(--mute);}
.zlt-bar-row{display:flex;align-items:center;justify-content:space-between;gap:10px;margin-top:12px;}
.zlt-seg{display:inline-flex;border:1px solid var(--edge);border-radius:6px;overflow:hidden;}
.zlt-seg button{height:32px;padding:0 12px;border:0;border-bottom:2px solid transparent;font-size:13px;font-weight:600;color:var(--mute);background:#fff;}
.zlt-seg button[aria-selected="true"]{background:var(--paper);color:var(--ink);font-weight:700;border-bottom-color:var(--blue);}
.zlt-inks{display:inline-flex;gap:6px;}
.zlt-inkdot{display:inline-flex;align-items:center;justify-content:center;width:26px;height:26px;padding:0;border:2px solid transparent;border-radius:50%;background:#fff;}
.zlt-inkdot .c{width:16px;height:16px;border-radius:50%;}
.zlt-inkdot.on{border-color:var(--blue);}
.zlt-padbox{position:relative;height:144px;margin-top:12px;border:1px solid var(--edge);border-radius:6px;background:#fff;
display:flex;flex-direction:column;align-items:center;justify-content:center;gap:8px;}
.zlt-padbox::after{content:"";position:absolute;left:18px;right:18px;bottom:34px;border-top:1px dashed #C5CBD8;pointer-events:none;}
.zlt-padbox > svg{position:relative;z-index:0;}
.zlt-padbox input{width:84%;height:40px;border:0;border-bottom:1px solid var(--line);text-align:center;font-size:24px;font-weight:700;font-style:italic;background:transparent;}
.zlt-padbox img{max-height:64px;max-width:220px;}
.zlt-padbox .up{height:32px;padding:0 12px;border:1px solid var(--edge);border-radius:6px;background:#fff;font-size:13px;font-weight:600;color:var(--ink);}
.zlt-pad-canvas{position:absolute;inset:0;z-index:1;width:100%;height:100%;cursor:crosshair;touch-action:none;}
.zlt-pad-actions{display:flex;align-items:center;gap:4px;margin-top:6px;}
.zlt-pad-actions button{height:32px;padding:0 8px;border:0;background:transparent;font-size:13px;font-weight:600;color:var(--mute);}
.zlt-pad-actions .primary-link{margin-right:auto;padding-left:0;color:var(--blue);}
.zlt-tools-grid{display:grid;grid-template-columns:minmax(max-content,1fr) minmax(max-content,1fr);gap:8px;margin:18px 0;padding-top:18px;border-top:1px solid var(--line);}
.zlt-tool-btn{display:inline-flex;align-items:center;gap:8px;height:38px;padding:0 12px;white-space:nowrap;border:1px solid var(--edge);border-radius:6px;
background:#fff;font-size:13px;font-weight:600;color:var(--ink);}
.zlt-field-input{width:100%;height:34px;padding:0 10px;border:1px solid var(--edge);border-radius:6px;font-size:13px;color:var(--ink);background:#fff;}
.zlt-hint{margin:12px 0 0;font-size:13px;line-height:1.45;color:var(--mute);}
.zlt-foot{position:sticky;bottom:0;margin-top:auto;padding:16px 0 20px;border-top:1px solid var(--line);background:#fff;}
.zlt-foot p{margin:0 0 10px;font-size:13px;font-weight:600;color:var(--ink);}
.zlt-acts{display:flex;gap:10px;}
.zlt-btn-sec{height:44px;padding:0 18px;border:1px solid #C5CBD8;border-radius:6px;background:#fff;font-size:14.5px;font-weight:600;color:var(--ink);}
.zlt-btn-pri{flex:1;height:44px;padding:0 18px;border:0;border-radius:6px;background:#0061D4;color:#fff;font-size:16px;font-weight:700;
box-shadow:0 2px 0 var(--blue-edge);}
.zlt-viewer-bar{display:flex;flex-wrap:wrap;align-items:center;gap:8px;width:100%;max-width:820px;margin-bottom:16px;padding:8px 12px;
background:#fff;border:1px solid var(--line);border-radius:8px;}
.zlt-qbtn{display:inline-flex;align-items:center;justify-content:center;gap:6px;min-width:32px;height:32px;padding:0 8px;border:1px solid var(--edge);
border-radius:6px;background:#fff;font-size:12.5px;font-weight:600;color:var(--ink);}
.zlt-qbtn[aria-pressed="true"]{border-color:var(--blue);color:var(--blue);background:rgba(0,97,212,0.07);}
.zlt-qbtn.pend{margin-left:auto;}
.zlt-qbtn.save{border-color:#0061D4;background:#0061D4;color:#fff;}
.zlt-qbtn .c{width:14px;height:14px;border-radius:50%;}
.zlt-viewer-bar .zoom{min-width:44px;text-align:center;font-size:12.5px;font-weight:700;color:var(--ink);}
.zlt-viewer-bar .grp{display:inline-flex;gap:6px;align-items:center;}
.zlt-viewer-bar .sep{width:1px;align-self:stretch;background:var(--line);}
.zlt-banner{width:100%;max-width:820px;margin:0 0 16px;padding:10px 12px;border-radius:8px;font-size:13px;font-weight:600;
color:#0B5A32;background:#E6F7EE;border:1px solid #B5E4CB;}
.zlt-meta-row{padding:12px 0;border-bottom:1px solid var(--line);font-size:13px;color:var(--ink);}
.zlt-meta-head{display:flex;align-items:center;justify-content:space-between;gap:8px;margin-bottom:6px;font-weight:600;color:var(--mute);}
.zlt-meta-head .note{font-weight:400;}
.zlt-meta-head button,.zlt-linkbtn{padding:0;border:0;background:transparent;font-size:13px;font-weight:600;color:var(--blue);}
.zlt-meta-row .none{color:var(--mute);}
.zlt-meta-row label{display:block;margin:8px 0 4px;font-size:12px;color:var(--mute);}
.zlt-meta-row .row{display:flex;align-items:center;gap:8px;}
.zlt-meta-row .acts{display:flex;gap:8px;margin-top:10px;}
.zlt-meta-row .acts button{height:30px;padding:0 12px;border:1px solid var(--edge);border-radius:6px;background:#fff;font-size:13px;font-weight:600;color:var(--ink);}
.zlt-meta-row .acts .go{border-color:var(--blue);background:var(--blue);color:#fff;}
.zlt-links{margin-top:10px;}
.zlt-links .line{display:flex;align-items:center;justify-content:space-between;margin-top:8px;font-weight:600;}
.zlt-chips{display:flex;flex-wrap:wrap;gap:6px;margin-top:6px;}
.zlt-chip{display:inline-flex;align-items:center;gap:4px;height:26px;padding:0 4px 0 10px;border-radius:13px;background:var(--paper);font-size:12.5px;}
.zlt-chip button{width:20px;height:20px;padding:0;border:0;border-radius:50%;background:transparent;color:var(--mute);font-size:14px;}
.zlt-crop-frame{position:absolute;border:2px dashed var(--blue);background:rgba(0,97,212,0.08);box-shadow:0 0 0 9999px rgba(34,37,63,0.24);
cursor:move;touch-action:none;}
.zlt-crop-frame .grip{position:absolute;right:-7px;bottom:-7px;width:14px;height:14px;border:2px solid #fff;background:var(--blue);cursor:nwse-resize;touch-action:none;}
.zlt-doodle-layer{position:absolute;left:0;top:0;overflow:visible;}
.zlt-done{display:flex;flex-direction:column;gap:14px;}
.zlt-done h2{margin:0;font-size:19px;font-weight:700;color:var(--ink);}
.zlt-done .card{padding:14px;border:1px solid var(--line);border-radius:8px;background:var(--paper);font-size:13px;line-height:1.45;}
.zlt-done .card .name{font-size:14.5px;font-weight:700;color:var(--ink);word-break:break-all;}
`;
}

export const SCREEN_STYLE_SHEET = buildScreenStyleSheet();

/** The style element each of the two screens puts first in its root. */
export function ScreenStyle() {
  return <style>{SCREEN_STYLE_SHEET}</style>;
}
