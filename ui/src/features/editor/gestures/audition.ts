// A press on the key column sounds the key, and the pitch follows the pointer along the keys
// until the release.
import { keyAt } from '../../../core/keyColumn';
import { type RollContext, type RollGesture, type RollPointer, rollY } from './roll';

export function auditionGesture(ctx: RollContext, press: RollPointer): RollGesture {
  let pitch = keyAt(ctx.view(), press.x, rollY(press));
  void ctx.sound.unlock();
  ctx.sound.auditionPitch(pitch);
  const release = () => ctx.sound.releaseAudition();
  return {
    autoScroll: false,
    move(pointer) {
      const next = keyAt(ctx.view(), Math.max(0, pointer.x), rollY(pointer));
      if (next !== pitch) ctx.sound.auditionPitch((pitch = next));
    },
    end: release,
    cancel: release,
  };
}
