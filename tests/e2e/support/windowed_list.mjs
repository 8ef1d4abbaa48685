// The home grid and the folder lists put in the page only the papers near the view: a test that
// reads a whole list scrolls through it, and one that acts on a paper scrolls to it first.

// Page side, one script for both (the page's content policy allows no eval of a shared helper):
// with `index` null answers every paper of the list in order, read a view at a time, and puts the
// scroll back; with an index scrolls until that paper is in view and answers whether it is.
async function walkList(scrollerSelector, itemSelector, index) {
  const scroller = document.querySelector(scrollerSelector);
  if (!scroller) return index === null ? [] : false;
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const scrollTo = async (top) => {
    scroller.scrollTop = top;
    const inView = () => {
      const view = scroller.getBoundingClientRect();
      return [...scroller.querySelectorAll("[data-index]")].some((element) => {
        const box = element.getBoundingClientRect();
        return box.bottom > view.top && box.top < view.bottom;
      });
    };
    for (let i = 0; i < 120 && !inView(); i++) await frame();
    // The rows around the view follow a frame later.
    await frame();
    await frame();
  };
  const atEnd = () => scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 1;
  if (index !== null) {
    const wanted = () => scroller.querySelector(`${itemSelector}[data-index="${index}"]`);
    await scrollTo(0);
    while (!wanted() && !atEnd()) await scrollTo(scroller.scrollTop + scroller.clientHeight);
    if (!wanted()) return false;
    wanted().scrollIntoView({ block: "center" });
    await scrollTo(scroller.scrollTop);
    return Boolean(wanted());
  }
  const kept = scroller.scrollTop;
  const seen = new Map();
  const read = () => {
    for (const element of scroller.querySelectorAll(itemSelector)) {
      const at = Number(element.dataset.index);
      seen.set(at, { index: at, title: element.querySelector(".dt").textContent, id: element.dataset.fileId ?? null });
    }
  };
  await scrollTo(0);
  read();
  while (!atEnd()) {
    await scrollTo(scroller.scrollTop + scroller.clientHeight);
    read();
  }
  await scrollTo(kept);
  return [...seen.values()].sort((a, b) => a.index - b.index);
}

/** Every paper of the list under `scroller` in list order: {index, title, id} (`id` from `data-file-id` where set). */
export function allShown(session, scroller, items) {
  return session.executeAsync(walkList, scroller, items, null);
}

/** Scrolls the list under `scroller` until the paper at `index` is in the page and in view. */
export function reveal(session, scroller, items, index) {
  return session.executeAsync(walkList, scroller, items, index);
}
