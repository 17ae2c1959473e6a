// The map pictures of the password cards: the built-in table of addresses, and the shared load
// that has the program cache each picture on disk once so later runs show them offline.
import { assetUrl, invoke } from '../../bridge';
import { settings } from '../../site/config';

declare module '../../bridge' {
  interface Commands {
    cache_daily_pwd_images: [{ images: Record<string, string> }, Record<string, string>];
  }
}

const MAP_FILES: ReadonlyArray<readonly [string, string]> = [
  ['零号大坝', 'zero-dam'],
  ['长弓溪谷', 'longbow-valley'],
  ['巴克什', 'bakesh'],
  ['航天基地', 'space-base'],
  ['潮汐监狱', 'tide-prison'],
  ['AZ3', 'az3'],
];

/** Map name → address of its picture on the picture host, in display order. */
export const MAP_IMAGES: Readonly<Record<string, string>> = Object.freeze(
  Object.fromEntries(MAP_FILES.map(([name, file]) => [name, `${settings.picBase}/maps/${file}.webp`])),
);

export type PictureMap = Readonly<Record<string, string>>;

type CacheImages = (images: Record<string, string>) => Promise<Record<string, string>>;

/**
 * One load shared by every caller: callers arriving while it runs share it, a success is reused
 * for the page's life, and a failure gives the remote addresses and lets the next caller retry.
 */
export function createPictureLoader(cache: CacheImages, images: PictureMap = MAP_IMAGES) {
  let running: Promise<PictureMap> | null = null;
  return function loadPictures(): Promise<PictureMap> {
    running ??= cache({ ...images }).then(
      (cached) => {
        const pictures: Record<string, string> = { ...images };
        for (const [name, path] of Object.entries(cached ?? {})) {
          if (typeof path === 'string' && path !== '') pictures[name] = assetUrl(path);
        }
        return pictures;
      },
      (error: unknown) => {
        console.error('缓存地图图片失败:', error);
        running = null;
        return images;
      },
    );
    return running;
  };
}

export const loadMapPictures = createPictureLoader((images) => invoke('cache_daily_pwd_images', { images }));
