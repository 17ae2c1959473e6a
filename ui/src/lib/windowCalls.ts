// Window buttons of the main window; a failing call is only logged.
import { windowOp, type WindowOp } from '../bridge';

export function windowCall(op: WindowOp, args: Record<string, unknown> = {}): Promise<boolean> {
  return windowOp(op, args).then(
    () => true,
    (error: unknown) => {
      console.error('窗口操作失败:', error);
      return false;
    },
  );
}
