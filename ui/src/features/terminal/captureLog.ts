// Per-pane capture of decoded output, bounded so a chatty console cannot
// grow the page without limit; the newest text is what matters.
export const LOG_LIMIT = 500_000;

export class CaptureLog {
  private chunks: string[] = [];
  private length = 0;

  append(text: string): void {
    if (!text) return;
    this.chunks.push(text);
    this.length += text.length;
    while (this.length > LOG_LIMIT) {
      const first = this.chunks[0];
      const excess = this.length - LOG_LIMIT;
      if (first.length <= excess) {
        this.chunks.shift();
        this.length -= first.length;
      } else {
        this.chunks[0] = first.slice(excess);
        this.length -= excess;
      }
    }
  }

  clear(): void {
    this.chunks = [];
    this.length = 0;
  }

  get size(): number {
    return this.length;
  }

  text(): string {
    return this.chunks.join("");
  }
}
