// The one sample loader: every sample of an instrument fetched and decoded once on the page's
// context. One instrument's set is kept at a time (the piano's alone decodes to 40 MB).
import type { InstrumentId } from '../core/chromePrefs';
import { type Instrument, instruments, samplePath } from '../core/instruments';

/** A sample that could not be fetched or decoded. */
export class SampleLoadError extends Error {
  constructor(
    readonly pitch: number,
    readonly path: string,
  ) {
    super(`sample ${path} could not be loaded`);
  }

  get fileName(): string {
    return this.path.slice(this.path.lastIndexOf('/') + 1);
  }
}

export class SampleBank {
  private instrument: Instrument = instruments.harmonica;
  private buffers = new Map<number, AudioBuffer>();
  private loading: Promise<void> | null = null;

  constructor(private readonly context: () => BaseAudioContext) {}

  /** Loads every sample of the instrument, in place of another instrument's. A sample that
   * cannot be had fails the load with a `SampleLoadError`; the next call tries the missing ones
   * again. */
  load(id: InstrumentId): Promise<void> {
    if (this.instrument.id !== id) {
      this.instrument = instruments[id];
      this.buffers = new Map();
      this.loading = null;
    }
    this.loading ??= this.loadMissing(this.instrument).catch((reason: unknown) => {
      this.loading = null;
      throw reason;
    });
    return this.loading;
  }

  /** The decoded sample of a pitch of the loaded instrument. */
  buffer(pitch: number): AudioBuffer | undefined {
    return this.buffers.get(pitch);
  }

  /** Forgets every sample: they were decoded on a context that is gone. */
  clear(): void {
    this.buffers = new Map();
    this.loading = null;
  }

  private async loadMissing(instrument: Instrument): Promise<void> {
    // The context first: making it may clear the bank, which must happen before this load fills it.
    const context = this.context();
    const buffers = this.buffers;
    const loads: Promise<void>[] = [];
    for (let pitch = instrument.low; pitch <= instrument.high; pitch++) {
      if (buffers.has(pitch)) continue;
      const path = samplePath(instrument.id, pitch);
      loads.push(
        fetch(path)
          .then((response) => {
            if (!response.ok) throw new Error(String(response.status));
            return response.arrayBuffer();
          })
          .then((data) => context.decodeAudioData(data))
          .then(
            (buffer) => void buffers.set(pitch, buffer),
            () => {
              throw new SampleLoadError(pitch, path);
            },
          ),
      );
    }
    // Every load settles first, so the next call fetches only what is really missing.
    const failed = (await Promise.allSettled(loads)).find((result) => result.status === 'rejected');
    if (failed) throw failed.reason;
  }
}
