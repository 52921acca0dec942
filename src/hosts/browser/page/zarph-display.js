// The page's screen: the program's frames drawn into the canvas, at the largest 4:3 size the
// screen's area holds. Stretching a frame straight to a size that is not a whole multiple of
// it gives uneven pixels, so the canvas holds the frame enlarged by whole multiples without
// filtering, and the browser scales that smoothly to the 4:3 size in one step, as the window
// host does (SharpTaps in src/hosts/window/SharpScale.cpp).

// A text cell's pixels (Renderer.h).
const CellWidth = 9, CellHeight = 16;

// Whole multiples beyond this gain nothing visible (SharpScale.cpp's MaxMultiple).
const MaxMultiple = 8;

// The whole multiple of `source` to enlarge it by before the smooth step to `destination`
// (device pixels): the smallest at least as large, as SharpTaps picks it.
export function sharpMultiple(source, destination) {
  return Math.min(Math.max(Math.ceil(destination / source), 1), MaxMultiple);
}

// The canvas's size for a frame of `frameWidth` × `frameHeight` shown in an area of
// `areaWidth` × `areaHeight` CSS pixels: its backing store (the enlarged frame), its CSS size
// (the largest 4:3 rectangle, on whole device pixels) and whether the two are whole
// multiples of the frame already (then the browser need not filter at all).
export function screenSize(frameWidth, frameHeight, areaWidth, areaHeight, pixelRatio) {
  const cssWidth = Math.min(areaWidth, areaHeight * 4 / 3);
  const deviceWidth = Math.max(1, Math.floor(cssWidth * pixelRatio));
  const deviceHeight = Math.max(1, Math.floor(deviceWidth * 3 / 4));
  const whole = deviceWidth % frameWidth === 0 && deviceHeight % frameHeight === 0;
  const across = whole ? deviceWidth / frameWidth : sharpMultiple(frameWidth, deviceWidth);
  const down = whole ? deviceHeight / frameHeight : sharpMultiple(frameHeight, deviceHeight);
  return { across, down, width: frameWidth * across, height: frameHeight * down,
           cssWidth: deviceWidth / pixelRatio, cssHeight: deviceHeight / pixelRatio, whole };
}

export class Display {
  // area: the element whose box the screen fills; cursor: an element blinking over the
  // canvas where the program's cursor is; unscaled: the frame shown 1:1 (scale=1).
  constructor(canvas, area, cursor, unscaled) {
    this.canvas = canvas;
    this.cursor = cursor;
    this.cursorAt = null;
    this.area = area;
    this.unscaled = unscaled;
    this.context = canvas.getContext('2d');
    this.frame = document.createElement('canvas');  // the frame as the program drew it
    this.frameContext = this.frame.getContext('2d');
    this.image = null;
    this.size = null;
    this.shownFirstFrame = false;
    if (!unscaled && typeof ResizeObserver !== 'undefined') new ResizeObserver(() => this.fit()).observe(area);
    addEventListener('resize', () => this.fit());
  }

  // Sizes the canvas for the frame and the area; draws the frame again when its size changed.
  fit() {
    const width = this.frame.width, height = this.frame.height;
    if (!this.image) return;
    if (this.unscaled) {
      this.place({ across: 1, down: 1, width, height, cssWidth: null, cssHeight: null, whole: true });
      return;
    }
    const box = this.area.getBoundingClientRect();
    if (box.width <= 0 || box.height <= 0) {  // not laid out (yet): the frame as it is
      this.place({ across: 1, down: 1, width, height, cssWidth: null, cssHeight: null, whole: true });
      return;
    }
    this.place(screenSize(width, height, box.width, box.height, devicePixelRatio || 1));
  }

  place(size) {
    const canvas = this.canvas, old = this.size;
    this.size = size;
    canvas.style.width = size.cssWidth === null ? '' : size.cssWidth + 'px';
    canvas.style.height = size.cssHeight === null ? '' : size.cssHeight + 'px';
    canvas.classList.toggle('zarph-smooth', !size.whole);
    this.placeCursor();
    if (old && old.width === size.width && old.height === size.height) return;
    canvas.width = size.width;
    canvas.height = size.height;
    this.copy(0, this.frame.height);
  }

  // The cursor in cell column, row, over scan lines first..last of its 16 (none when first
  // > last), in colour 0xRRGGBB.
  setCursor(column, row, first, last, colour) {
    this.cursorAt = first <= last ? { column, row, first, last, colour } : null;
    this.placeCursor();
  }

  placeCursor() {
    const cursor = this.cursor, at = this.cursorAt;
    if (!cursor) return;
    cursor.hidden = at === null || this.frame.width !== CellWidth * 80;
    if (cursor.hidden) return;
    const screen = this.canvas.getBoundingClientRect(), area = cursor.offsetParent?.getBoundingClientRect();
    if (!area) return;
    const x = screen.width / this.frame.width, y = screen.height / this.frame.height;
    cursor.style.left = `${screen.left - area.left + at.column * CellWidth * x}px`;
    cursor.style.top = `${screen.top - area.top + (at.row * CellHeight + at.first) * y}px`;
    cursor.style.width = `${CellWidth * x}px`;
    cursor.style.height = `${(at.last - at.first + 1) * y}px`;
    cursor.style.background = '#' + at.colour.toString(16).padStart(6, '0');
  }

  // Lines first.. of the frame, enlarged into the canvas without filtering.
  copy(first, lines) {
    const { across, down } = this.size;
    this.context.imageSmoothingEnabled = false;
    this.context.drawImage(this.frame, 0, first, this.frame.width, lines,
                           0, first * down, this.frame.width * across, lines * down);
  }

  // Lines firstLine.. of a frame of `width` × `height` pixels, 0xAARRGGBB each, from `pixels`.
  present(pixels, width, height, firstLine, lines) {
    if (this.frame.width !== width || this.frame.height !== height || !this.image) {
      this.frame.width = width;
      this.frame.height = height;
      this.image = this.frameContext.createImageData(width, height);
      this.size = null;
      this.placeCursor();
      firstLine = 0;
      lines = height;
    }
    const to = new Uint32Array(this.image.data.buffer);
    for (let i = firstLine * width, end = (firstLine + lines) * width; i < end; ++i) {
      const p = pixels[i];  // 0xAARRGGBB; ImageData's bytes are R, G, B, A
      to[i] = (p & 0xFF00FF00) | ((p & 0xFF) << 16) | ((p >>> 16) & 0xFF);
    }
    this.frameContext.putImageData(this.image, 0, 0, 0, firstLine, width, lines);
    if (!this.size) this.fit(); else this.copy(firstLine, lines);
    // For measuring the start: the time from the page's navigation to its first frame.
    if (!this.shownFirstFrame) performance.mark('zarph-first-frame');
    this.shownFirstFrame = true;
  }
}
