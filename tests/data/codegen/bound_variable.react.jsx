<div className="toolbar">
  <div className="chip"></div>
</div>
