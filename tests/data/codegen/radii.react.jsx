<div className="corners">
  <div className="pill"></div>
</div>
