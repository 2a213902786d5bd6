/**
 * A layout for tests of scrolling lists (jsdom lays nothing out): each row
 * (an element with `data-index`) is `row` px high and, drawn in place (not
 * positioned), stands after the rows before it and their margins, a box marked with one of
 * the given test ids shows `view` px of its content (its first child, as high
 * as its style says), and its scroll position stays in range. A scroll
 * command moves it and fires its scroll event, as a browser does.
 */
export function layOutScrollBoxes({ view, row, boxes }: { view: number; row: number; boxes: readonly string[] }): () => void {
  const isBox = (el: Element) => el instanceof HTMLElement && boxes.includes(el.dataset.testid ?? "");
  const content = (el: Element) => parseFloat((el.firstElementChild as HTMLElement | null)?.style.height ?? "") || 0;
  const tops = new WeakMap<Element, number>();
  const clamp = (el: Element, v: number) => Math.max(0, Math.min(v, content(el) - view));
  const saved = (["offsetHeight", "offsetTop", "clientHeight", "scrollHeight", "scrollTop", "scrollTo"] as const).map(
    (name) => [name, Object.getOwnPropertyDescriptor(HTMLElement.prototype, name)] as const,
  );
  const define = (name: string, d: PropertyDescriptor) => Object.defineProperty(HTMLElement.prototype, name, { configurable: true, ...d });
  define("offsetHeight", {
    get(this: HTMLElement) {
      return this.dataset.index === undefined ? 0 : row;
    },
  });
  define("offsetTop", {
    get(this: HTMLElement) {
      if (this.dataset.index === undefined || this.style.position === "absolute") return 0;
      const margin = (el: Element) => parseFloat((el as HTMLElement).style.marginTop) || 0;
      let top = margin(this);
      for (let r = this.previousElementSibling; r; r = r.previousElementSibling) top += margin(r) + row;
      return top;
    },
  });
  define("clientHeight", {
    get(this: HTMLElement) {
      return isBox(this) ? view : 0;
    },
  });
  define("scrollHeight", {
    get(this: HTMLElement) {
      return isBox(this) ? content(this) : 0;
    },
  });
  define("scrollTop", {
    get(this: HTMLElement) {
      return tops.get(this) ?? 0;
    },
    set(this: HTMLElement, v: number) {
      if (isBox(this)) tops.set(this, clamp(this, v));
    },
  });
  define("scrollTo", {
    value(this: HTMLElement, opts: ScrollToOptions) {
      if (!isBox(this)) return;
      tops.set(this, clamp(this, opts.top ?? tops.get(this) ?? 0));
      this.dispatchEvent(new Event("scroll"));
    },
  });
  return () => {
    for (const [name, d] of saved) {
      if (d) Object.defineProperty(HTMLElement.prototype, name, d);
      else delete (HTMLElement.prototype as unknown as Record<string, unknown>)[name];
    }
  };
}

/** Where a row of a windowed list stands in its list: placed by its measurements, or in place. */
export function rowTop(row: HTMLElement): number {
  const placed = /translateY\(([-\d.]+)px\)/.exec(row.style.transform);
  return placed ? Number(placed[1]) : row.offsetTop;
}
