// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';

import { SampleBank, SampleLoadError } from './samples';

/** Answers every sample file but `missing`; counts the fetches. */
function stubFetch(missing: string | null = null) {
  const fetched: string[] = [];
  vi.stubGlobal('fetch', async (path: string) => {
    fetched.push(path);
    return path === missing ? new Response(null, { status: 404 }) : new Response(new ArrayBuffer(8));
  });
  return fetched;
}

const context = {
  decodeAudioData: async () => ({ duration: 1 }) as unknown as AudioBuffer,
} as unknown as BaseAudioContext;

describe('the sample loader', () => {
  afterEach(() => vi.unstubAllGlobals());

  it('fetches every sample of the instrument once, and another instrument in its place', async () => {
    const fetched = stubFetch();
    const bank = new SampleBank(() => context);
    await Promise.all([bank.load('harmonica'), bank.load('harmonica')]);
    await bank.load('harmonica');
    expect(fetched).toHaveLength(38);
    expect(bank.buffer(60)).toBeDefined();
    await bank.load('piano');
    expect(fetched).toHaveLength(38 + 88);
    expect(bank.buffer(21)).toBeDefined();
  });

  it('names the sample it could not have, and fetches only what is missing on the next load', async () => {
    const fetched = stubFetch('/harmonica-notes/Harmonica_Cs4.ogg');
    const bank = new SampleBank(() => context);
    const failure = await bank.load('harmonica').catch((reason: unknown) => reason);
    expect(failure).toBeInstanceOf(SampleLoadError);
    expect([(failure as SampleLoadError).pitch, (failure as SampleLoadError).fileName]).toEqual([
      61,
      'Harmonica_Cs4.ogg',
    ]);
    expect(fetched).toHaveLength(38);
    const again = stubFetch();
    await bank.load('harmonica');
    expect(again).toEqual(['/harmonica-notes/Harmonica_Cs4.ogg']);
    expect(bank.buffer(61)).toBeDefined();
  });

  it('keeps what a load decoded when the load is what makes the context', async () => {
    const fetched = stubFetch();
    let made: BaseAudioContext | null = null;
    // The page clears the bank when it makes a new context.
    const bank: SampleBank = new SampleBank(() => {
      if (!made) {
        bank.clear();
        made = context;
      }
      return made;
    });
    await bank.load('harmonica');
    await bank.load('harmonica');
    expect(fetched).toHaveLength(38);
  });
});
