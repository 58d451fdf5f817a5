// A small client of Firefox's Marionette remote protocol: length-prefixed JSON
// packets over TCP on the loopback address, one command answered at a time.
import net from 'node:net';

export class Marionette {
  constructor(socket) {
    this.socket = socket;
    this.buffer = Buffer.alloc(0);
    this.waiting = new Map();
    this.nextId = 1;
    this.closed = null;
    socket.on('data', (chunk) => this.receive(chunk));
    const fail = (error) => {
      this.closed = error ?? new Error('the Marionette connection closed');
      for (const { reject } of this.waiting.values()) reject(this.closed);
      this.waiting.clear();
    };
    socket.on('error', fail);
    socket.on('close', () => fail());
  }

  static async connect(port, timeoutMs = 30000) {
    const socket = net.connect(port, '127.0.0.1');
    await new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error('Marionette did not answer the connection')), timeoutMs);
      socket.once('connect', () => { clearTimeout(timer); resolve(); });
      socket.once('error', (error) => { clearTimeout(timer); reject(error); });
    });
    const client = new Marionette(socket);
    // The server greets first; commands sent before it are refused.
    await new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error('Marionette sent no greeting')), timeoutMs);
      client.onGreeting = () => { clearTimeout(timer); resolve(); };
    });
    return client;
  }

  receive(chunk) {
    this.buffer = Buffer.concat([this.buffer, chunk]);
    for (;;) {
      const colon = this.buffer.indexOf(':');
      if (colon < 0) return;
      const length = Number(this.buffer.subarray(0, colon).toString());
      if (this.buffer.length < colon + 1 + length) return;
      const message = JSON.parse(this.buffer.subarray(colon + 1, colon + 1 + length).toString());
      this.buffer = this.buffer.subarray(colon + 1 + length);
      if (!Array.isArray(message)) {
        this.onGreeting?.();
        continue;
      }
      const [, id, error, result] = message;
      const waiter = this.waiting.get(id);
      this.waiting.delete(id);
      if (!waiter) continue;
      if (error) waiter.reject(new Error(`${waiter.name}: ${error.error}: ${error.message}`));
      else waiter.resolve(result);
    }
  }

  // Sends a command and gives its result; rejects on the command's error or
  // when no answer came within `timeoutMs`.
  send(name, params = {}, timeoutMs = 60000) {
    if (this.closed) return Promise.reject(this.closed);
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.waiting.delete(id);
        reject(new Error(`${name}: no answer within ${timeoutMs / 1000} s`));
      }, timeoutMs);
      this.waiting.set(id, {
        name,
        resolve: (value) => { clearTimeout(timer); resolve(value); },
        reject: (error) => { clearTimeout(timer); reject(error); },
      });
      const text = JSON.stringify([0, id, name, params]);
      this.socket.write(`${Buffer.byteLength(text)}:${text}`);
    });
  }

  close() {
    this.socket.destroy();
  }
}
