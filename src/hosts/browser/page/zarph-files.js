// The program's file system: the WASI calls its C library makes, over the issue's files
// (read-only, in /issue) and a folder for what it writes (its trace, in /out).

// WASI's numbers for what the program's C library asks of the file system.
const Errno = { Success: 0, BadF: 8, Exist: 20, Inval: 28, IsDir: 31, NoEnt: 44, NotDir: 54, NotSup: 58, Acces: 2 };
const FileType = { CharacterDevice: 2, Directory: 3, RegularFile: 4 };
const OpenFlags = { Create: 1, Directory: 2, Exclusive: 4, Truncate: 8 };
const Whence = { Set: 0, Current: 1, End: 2 };
const DirentBytes = 24;
const FilestatBytes = 64;

// The program's files: the issue's, read-only, in /issue; what it writes (its trace) in /out.
export class PageFiles {
  constructor(issueFiles) {
    this.folders = [{ name: '/issue', files: issueFiles, writable: false },
                    { name: '/out', files: new Map(), writable: true }];
    this.open = new Map();  // fd -> { folder, name, data, at } or { folder, directory: true }
    this.nextFd = 3 + this.folders.length;
    this.console = { 1: '', 2: '' };
  }
  folder(fd) { return fd >= 3 && fd < 3 + this.folders.length ? this.folders[fd - 3] : null; }
  written(name) { const data = this.folders[1].files.get(name); return data ? new TextDecoder().decode(data.bytes.subarray(0, data.length)) : null; }
}

// The WASI calls the program's C library makes, over PageFiles. `waitForIssue()` pauses the
// program until the issue's files are all there, and says whether it paused (the call then
// returns at once, and is made again when the pause is over).
export function wasiImports(files, memoryOf, waitForIssue = () => false) {
  const v = () => new DataView(memoryOf().buffer);
  const b = () => new Uint8Array(memoryOf().buffer);
  const name = (ptr, length) => new TextDecoder().decode(b().subarray(ptr, ptr + length));
  const iovecs = (ptr, count) => {
    const list = [];
    for (let i = 0; i < count; ++i) list.push([v().getUint32(ptr + 8 * i, true), v().getUint32(ptr + 8 * i + 4, true)]);
    return list;
  };
  const stat = (ptr, type, size) => {
    b().fill(0, ptr, ptr + FilestatBytes);
    v().setUint8(ptr + 16, type);
    v().setBigUint64(ptr + 24, 1n, true);
    v().setBigUint64(ptr + 32, BigInt(size), true);
  };
  const lookup = (folder, path) => {
    const clean = path.replace(/^\.\//, '');
    return folder.files.get(clean) ? clean : null;
  };
  return {
    args_get: () => Errno.Success,
    args_sizes_get: (countPtr, sizePtr) => { v().setUint32(countPtr, 0, true); v().setUint32(sizePtr, 0, true); return Errno.Success; },
    environ_get: () => Errno.Success,
    environ_sizes_get: (countPtr, sizePtr) => { v().setUint32(countPtr, 0, true); v().setUint32(sizePtr, 0, true); return Errno.Success; },
    clock_time_get: (id, precision, timePtr) => {
      v().setBigUint64(timePtr, BigInt(Math.round((performance.timeOrigin + performance.now()) * 1e6)), true);
      return Errno.Success;
    },
    proc_exit: (code) => { throw new Error('the program exited with ' + code); },
    random_get: (ptr, length) => { crypto.getRandomValues(b().subarray(ptr, ptr + length)); return Errno.Success; },
    fd_prestat_get: (fd, ptr) => {
      const folder = files.folder(fd);
      if (!folder) return Errno.BadF;
      v().setUint32(ptr, 0, true);
      v().setUint32(ptr + 4, new TextEncoder().encode(folder.name).length, true);
      return Errno.Success;
    },
    fd_prestat_dir_name: (fd, ptr, length) => {
      const folder = files.folder(fd);
      if (!folder) return Errno.BadF;
      b().set(new TextEncoder().encode(folder.name).subarray(0, length), ptr);
      return Errno.Success;
    },
    path_open: (dirFd, dirFlags, pathPtr, pathLength, openFlags, rightsBase, rightsInherited, fdFlags, fdPtr) => {
      const folder = files.folder(dirFd);
      if (!folder) return Errno.BadF;
      if (!folder.writable && waitForIssue()) return Errno.Success;
      const path = name(pathPtr, pathLength);
      if (path === '.' || path === '') {
        const fd = files.nextFd++;
        files.open.set(fd, { folder, directory: true });
        v().setUint32(fdPtr, fd, true);
        return Errno.Success;
      }
      if (path.includes('/')) return Errno.NoEnt;
      if (openFlags & OpenFlags.Directory) return Errno.NotDir;
      let found = lookup(folder, path);
      if (!found) {
        if (!(openFlags & OpenFlags.Create) || !folder.writable) return Errno.NoEnt;
        folder.files.set(path, { bytes: new Uint8Array(4096), length: 0 });
        found = path;
      } else if ((openFlags & OpenFlags.Exclusive) && (openFlags & OpenFlags.Create)) {
        return Errno.Exist;
      }
      const data = folder.files.get(found);
      if (openFlags & OpenFlags.Truncate) {
        if (!folder.writable) return Errno.Acces;
        data.length = 0;
      }
      const fd = files.nextFd++;
      files.open.set(fd, { folder, name: found, data, at: 0 });
      v().setUint32(fdPtr, fd, true);
      return Errno.Success;
    },
    fd_close: (fd) => (files.open.delete(fd) ? Errno.Success : Errno.BadF),
    fd_fdstat_get: (fd, ptr) => {
      const file = files.open.get(fd);
      const type = fd <= 2 ? FileType.CharacterDevice : (files.folder(fd) || file?.directory) ? FileType.Directory
        : file ? FileType.RegularFile : null;
      if (type === null) return Errno.BadF;
      b().fill(0, ptr, ptr + 24);
      v().setUint8(ptr, type);
      v().setBigUint64(ptr + 8, 0xFFFFFFFFFFFFFFFFn, true);
      v().setBigUint64(ptr + 16, 0xFFFFFFFFFFFFFFFFn, true);
      return Errno.Success;
    },
    fd_fdstat_set_flags: () => Errno.Success,
    fd_filestat_get: (fd, ptr) => {
      const file = files.open.get(fd);
      if (!file) return files.folder(fd) ? (stat(ptr, FileType.Directory, 0), Errno.Success) : Errno.BadF;
      if (file.directory) { stat(ptr, FileType.Directory, 0); return Errno.Success; }
      stat(ptr, FileType.RegularFile, file.data.length ?? file.data.bytes.length);
      return Errno.Success;
    },
    path_filestat_get: (dirFd, flags, pathPtr, pathLength, ptr) => {
      const folder = files.folder(dirFd);
      if (!folder) return Errno.BadF;
      const found = lookup(folder, name(pathPtr, pathLength));
      if (!found) return Errno.NoEnt;
      const data = folder.files.get(found);
      stat(ptr, FileType.RegularFile, data.length ?? data.bytes.length);
      return Errno.Success;
    },
    fd_readdir: (fd, ptr, length, cookie, usedPtr) => {
      const file = files.open.get(fd);
      if (!file || !file.directory) return Errno.NotDir;
      const names = [...file.folder.files.keys()];
      let used = 0;
      for (let i = Number(cookie); i < names.length && used < length; ++i) {
        const encoded = new TextEncoder().encode(names[i]);
        const entry = new Uint8Array(DirentBytes + encoded.length);
        const e = new DataView(entry.buffer);
        e.setBigUint64(0, BigInt(i + 1), true);
        e.setBigUint64(8, BigInt(i + 1), true);
        e.setUint32(16, encoded.length, true);
        e.setUint8(20, FileType.RegularFile);
        entry.set(encoded, DirentBytes);
        const take = Math.min(entry.length, length - used);
        b().set(entry.subarray(0, take), ptr + used);
        used += take;
      }
      v().setUint32(usedPtr, used, true);
      return Errno.Success;
    },
    fd_seek: (fd, offset, whence, resultPtr) => {
      const file = files.open.get(fd);
      if (!file || file.directory) return fd <= 2 ? Errno.Inval : Errno.BadF;
      const size = file.data.length ?? file.data.bytes.length;
      const from = whence === Whence.Set ? 0 : whence === Whence.Current ? file.at : whence === Whence.End ? size : null;
      if (from === null) return Errno.Inval;
      const at = from + Number(offset);
      if (at < 0) return Errno.Inval;
      file.at = at;
      v().setBigUint64(resultPtr, BigInt(at), true);
      return Errno.Success;
    },
    fd_read: (fd, iovsPtr, count, readPtr) => {
      const file = files.open.get(fd);
      if (!file) return fd === 0 ? (v().setUint32(readPtr, 0, true), Errno.Success) : Errno.BadF;
      if (file.directory) return Errno.IsDir;
      const size = file.data.length ?? file.data.bytes.length;
      let read = 0;
      for (const [ptr, length] of iovecs(iovsPtr, count)) {
        const take = Math.max(0, Math.min(length, size - file.at));
        b().set(file.data.bytes.subarray(file.at, file.at + take), ptr);
        file.at += take;
        read += take;
        if (take < length) break;
      }
      v().setUint32(readPtr, read, true);
      return Errno.Success;
    },
    fd_write: (fd, iovsPtr, count, writtenPtr) => {
      let written = 0;
      const file = files.open.get(fd);
      if (!file && fd !== 1 && fd !== 2) return Errno.BadF;
      if (file && (file.directory || !file.folder.writable)) return Errno.BadF;
      for (const [ptr, length] of iovecs(iovsPtr, count)) {
        const chunk = b().slice(ptr, ptr + length);
        if (file) {
          const data = file.data;
          if (file.at + length > data.bytes.length) {
            const grown = new Uint8Array(Math.max(data.bytes.length * 2, file.at + length));
            grown.set(data.bytes.subarray(0, data.length));
            data.bytes = grown;
          }
          data.bytes.set(chunk, file.at);
          file.at += length;
          data.length = Math.max(data.length, file.at);
        } else {
          files.console[fd] += new TextDecoder().decode(chunk);
          const lines = files.console[fd].split('\n');
          files.console[fd] = lines.pop();
          for (const line of lines) (fd === 2 ? console.warn : console.log)(line);
        }
        written += length;
      }
      v().setUint32(writtenPtr, written, true);
      return Errno.Success;
    },
  };
}
