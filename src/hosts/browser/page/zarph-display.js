// The page's screen: the program's frames drawn into the canvas, which the page's style
// scales to 4:3.

export class Display {
  constructor(canvas) {
    this.canvas = canvas;
    this.context = canvas.getContext('2d');
    this.image = null;
    this.shownFirstFrame = false;
  }

  // Lines firstLine.. of a frame of `width` × `height` pixels, 0xAARRGGBB each, from `pixels`.
  present(pixels, width, height, firstLine, lines) {
    const canvas = this.canvas;
    if (canvas.width !== width || canvas.height !== height || !this.image) {
      canvas.width = width;
      canvas.height = height;
      this.image = this.context.createImageData(width, height);
      firstLine = 0;
      lines = height;
    }
    const to = new Uint32Array(this.image.data.buffer);
    for (let i = firstLine * width, end = (firstLine + lines) * width; i < end; ++i) {
      const p = pixels[i];  // 0xAARRGGBB; ImageData's bytes are R, G, B, A
      to[i] = (p & 0xFF00FF00) | ((p & 0xFF) << 16) | ((p >>> 16) & 0xFF);
    }
    this.context.putImageData(this.image, 0, 0, 0, firstLine, width, lines);
    // For measuring the start: the time from the page's navigation to its first frame.
    if (!this.shownFirstFrame) performance.mark('zarph-first-frame');
    this.shownFirstFrame = true;
  }
}
